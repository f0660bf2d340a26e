<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>DriveDescription</name>
    <message>
        <source>物理磁盘%1（%2，序列号 %3，%4）</source>
        <translation>Physical disk %1 (%2, serial %3, %4)</translation>
    </message>
</context>
<context>
    <name>DriveHistory</name>
    <message>
        <source>还没有历史记录（%1）</source>
        <translation>No history yet (%1)</translation>
    </message>
    <message>
        <source>无法打开历史记录：%1</source>
        <translation>Cannot open the history: %1</translation>
    </message>
    <message>
        <source>历史记录已损坏，已移至 %1，并开始新的记录</source>
        <translation>The history was damaged; it was moved to %1 and a new one started</translation>
    </message>
    <message>
        <source>无法保存读数：%1</source>
        <translation>Cannot keep the reading: %1</translation>
    </message>
    <message>
        <source>没有历史记录</source>
        <translation>No history</translation>
    </message>
    <message>
        <source>无法读取历史记录：%1</source>
        <translation>Cannot read the history: %1</translation>
    </message>
    <message>
        <source>此历史记录只读，无法接受该数值</source>
        <translation>This history is read-only: the value cannot be accepted</translation>
    </message>
    <message>
        <source>无法接受该数值：%1</source>
        <translation>Cannot accept the value: %1</translation>
    </message>
    <message>
        <source>重新分配的扇区：%1（新增 %2）</source>
        <translation>Reallocated sectors: %1 (%2 new)</translation>
    </message>
    <message>
        <source>待映射的扇区：%1（新增 %2）</source>
        <translation>Pending sectors: %1 (%2 new)</translation>
    </message>
    <message>
        <source>无法修正的扇区：%1（新增 %2）</source>
        <translation>Uncorrectable sectors: %1 (%2 new)</translation>
    </message>
    <message>
        <source>介质错误：%1（新增 %2）</source>
        <translation>Media errors: %1 (%2 new)</translation>
    </message>
    <message>
        <source>错误日志条目：%1（新增 %2）</source>
        <translation>Error-log entries: %1 (%2 new)</translation>
    </message>
    <message>
        <source>健康状态下降</source>
        <translation>The health rating went down</translation>
    </message>
    <message>
        <source>温度 %1 ℃，高于磁盘的阈值 %2 ℃</source>
        <translation>Temperature %1 ℃, above the drive&apos;s threshold of %2 ℃</translation>
    </message>
    <message>
        <source>自检失败（结果 %1）</source>
        <translation>A self-test failed (result %1)</translation>
    </message>
    <message>
        <source>历史记录尚不足以预测。</source>
        <translation>Not enough history yet.</translation>
    </message>
    <message>
        <source>最近 %1 天未测到磨损。</source>
        <translation>No wear measured over the last %1 days.</translation>
    </message>
    <message>
        <source>按此速度，寿命可超过一百年。</source>
        <translation>At this rate, the life lasts more than a hundred years.</translation>
    </message>
    <message>
        <source>（%1 至 %2 之间）</source>
        <translation> (between %1 and %2)</translation>
    </message>
    <message>
        <source>（不早于 %1）</source>
        <translation> (not before %1)</translation>
    </message>
    <message>
        <source>按此速度，约在 %1 剩余寿命为 10 %%2；约在 %3 寿命耗尽。</source>
        <translation>At this rate, about 10 % life is left around %1%2; it is used up around %3.</translation>
    </message>
    <message>
        <source>按此速度，约在 %1 寿命耗尽%2。</source>
        <translation>At this rate, the life is used up around %1%2.</translation>
    </message>
    <message>
        <source>主机平均每天写入 %1 GB。</source>
        <translation> The host writes about %1 GB a day.</translation>
    </message>
    <message>
        <source>yyyy年M月</source>
        <translation>MMMM yyyy</translation>
    </message>
</context>
<context>
    <name>MigrationWidget</name>
    <message>
        <source>系统迁移</source>
        <translation>System migration</translation>
    </message>
    <message>
        <source>迁移模式</source>
        <translation>Migration mode</translation>
    </message>
    <message>
        <source>全盘迁移</source>
        <translation>Whole-disk migration</translation>
    </message>
    <message>
        <source>源磁盘</source>
        <translation>Source disk</translation>
    </message>
    <message>
        <source>目标磁盘</source>
        <translation>Target disk</translation>
    </message>
    <message>
        <source>开始迁移</source>
        <translation>Start migration</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;迁移时目标磁盘将被格式化，请提前做好信息备份。（Linux：目标磁盘的分区不能处于挂载状态）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;The migration formats the target disk: back up its data first. (Linux: no partition of the target may be mounted)&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;如果您在迁移时遇到了问题，请点击右上角关于我们进行反馈&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;If you meet a problem during the migration, give us feedback through About us at the top right.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>已用时：</source>
        <translation>Elapsed:</translation>
    </message>
    <message>
        <source>00:00:00</source>
        <translation>00:00:00</translation>
    </message>
    <message>
        <source>物理磁盘%1 %2</source>
        <translation>Physical disk %1 %2</translation>
    </message>
    <message>
        <source>停止迁移</source>
        <translation>Stop migration</translation>
    </message>
    <message>
        <source>源盘不是系统盘，不能进行系统迁移</source>
        <translation>The source is not the system disk: system migration is not possible</translation>
    </message>
    <message>
        <source>源盘与目标盘不能相同</source>
        <translation>The source and the target must be different disks</translation>
    </message>
    <message>
        <source>系统盘不能作为目标盘</source>
        <translation>The system disk cannot be the target</translation>
    </message>
    <message>
        <source>获取系统盘分区失败</source>
        <translation>The system partition could not be found</translation>
    </message>
    <message>
        <source>获取源盘信息失败</source>
        <translation>The source disk&apos;s information could not be read</translation>
    </message>
    <message>
        <source>目标盘容量不足以用来迁移</source>
        <translation>The target disk is too small for the migration</translation>
    </message>
    <message>
        <source>目标盘的分区%1正在使用中（已挂载或被占用），请先卸载后再迁移</source>
        <translation>Partition %1 of the target disk is in use (mounted or held): unmount it before the migration</translation>
    </message>
    <message>
        <source>目标盘正在使用中（已挂载或被占用），请先卸载后再迁移</source>
        <translation>The target disk is in use (mounted or held): unmount it before the migration</translation>
    </message>
    <message>
        <source>源盘的分区表已损坏（分区相互重叠或位于分区表区域内），不能迁移</source>
        <translation>The partition table of the source disk is damaged (partitions overlap or lie in the partition table&apos;s own area): it cannot be migrated</translation>
    </message>
    <message>
        <source>源盘（物理磁盘%1）的分区超出了该盘的末尾，分区表已损坏，不能迁移</source>
        <translation>A partition of the source disk (physical disk %1) ends past the end of that disk: its partition table is damaged and it cannot be migrated</translation>
    </message>
    <message>
        <source>源盘的扇区大小不是512字节，不能迁移</source>
        <translation>The source disk&apos;s sectors are not 512 bytes: it cannot be migrated</translation>
    </message>
    <message>
        <source>目标盘的扇区大小不是512字节，不能迁移</source>
        <translation>The target disk&apos;s sectors are not 512 bytes: it cannot be migrated to</translation>
    </message>
    <message>
        <source>无法打开目标盘，不能迁移</source>
        <translation>The target disk cannot be opened: the migration cannot start</translation>
    </message>
    <message>
        <source>源盘正被其他写入操作占用（擦除，或以其为目标的迁移），不能迁移</source>
        <translation>The source disk is held by another writer (an erase, or a migration onto it): the migration cannot start</translation>
    </message>
    <message>
        <source>迁移失败：复制期间源盘发生了变化（分区表改变或有扇区被写入），目标盘没有分区表</source>
        <translation>Migration failed: the source disk changed while it was copied (its partition table, or sectors written meanwhile); the target has no partition table</translation>
    </message>
    <message>
        <source>迁移失败：源盘的文件系统无法冻结（%1），目标盘没有分区表</source>
        <translation>Migration failed: a file system of the source could not be frozen (%1); the target has no partition table</translation>
    </message>
    <message>
        <source>剩余时间：</source>
        <translation>Time left:</translation>
    </message>
    <message>
        <source>复制后读回并校验</source>
        <translation>Read back and verify after copying</translation>
    </message>
    <message>
        <source>正在估算…</source>
        <translation>Estimating…</translation>
    </message>
    <message>
        <source>校验已用时：</source>
        <translation>Verifying for:</translation>
    </message>
    <message>
        <source>源盘上有已挂载的可写文件系统（%1），系统正在使用它们。复制每个文件系统时将其冻结（期间对它的写入会等待），目标盘上的文件系统才能保持一致；实时复制则可能不一致。</source>
        <translation>The source disk has mounted writable file systems (%1), which the system is using. Freezing each while it is copied (writes to it wait meanwhile) keeps the file systems on the target consistent; copying live may leave them inconsistent.</translation>
    </message>
    <message>
        <source>冻结后复制</source>
        <translation>Freeze and copy</translation>
    </message>
    <message>
        <source>实时复制</source>
        <translation>Copy live</translation>
    </message>
    <message>
        <source>迁移失败，请检查源磁盘</source>
        <translation>Migration failed: check the source disk</translation>
    </message>
    <message>
        <source>迁移失败，请检查目标磁盘</source>
        <translation>Migration failed: check the target disk</translation>
    </message>
    <message>
        <source>迁移失败：校验时目标盘第%1扇区与源盘不一致，请检查目标磁盘</source>
        <translation>Migration failed: sector %1 of the target differs from the source when read back; check the target disk</translation>
    </message>
    <message>
        <source>迁移成功,请重新插拔该盘</source>
        <translation>Migration succeeded: please unplug and reconnect the disk</translation>
    </message>
    <message>
        <source>%1（%2，不能作为目标盘）</source>
        <translation>%1 (%2, cannot be the target)</translation>
    </message>
    <message>
        <source>正在停止…</source>
        <translation>Stopping…</translation>
    </message>
    <message>
        <source>源盘</source>
        <translation>source disk</translation>
    </message>
    <message>
        <source>系统盘</source>
        <translation>system disk</translation>
    </message>
    <message>
        <source>目标盘在确认期间发生了变化，未写入任何数据，请重新选择</source>
        <translation>The target disk changed while you were asked. Nothing was written; please choose again</translation>
    </message>
    <message>
        <source>确定要迁移到%1？目标盘上的所有数据将被销毁，且无法恢复</source>
        <translation>Migrate to %1? Everything on the target disk will be destroyed and cannot be recovered</translation>
    </message>
    <message>
        <source>迁移已停止。目标盘上只有部分复制的数据，没有可用的分区表，请重新迁移后再使用</source>
        <translation>Migration stopped. The target disk holds only a partial copy and no usable partition table; migrate again before using it</translation>
    </message>
    <message>
        <source>迁移已停止，目标盘未被写入</source>
        <translation>Migration stopped; nothing was written to the target disk</translation>
    </message>
    <message>
        <source>迁移到磁盘%1</source>
        <translation>Migrate to disk %1</translation>
    </message>
    <message>
        <source>正在检查…</source>
        <translation>Checking…</translation>
    </message>
    <message>
        <source>迁移失败：复制后目标盘上的文件系统检查未通过：%1</source>
        <translation>Migration failed: a file system on the target is not clean after the copy: %1</translation>
    </message>
    <message>
        <source>分区%1（%2）：正常</source>
        <translation>Partition %1 (%2): clean</translation>
    </message>
    <message>
        <source>分区%1（%2）：不正常（%3）</source>
        <translation>Partition %1 (%2): not clean (%3)</translation>
    </message>
    <message>
        <source>分区%1（%2）已逐扇区复制（%3）</source>
        <translation>Partition %1 (%2) was copied sector by sector (%3)</translation>
    </message>
</context>
<context>
    <name>PerformanceTestWidget</name>
    <message>
        <source>性能测试</source>
        <translation>Performance test</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;检测驱动器的性能。为保证检测结果的准确性，过程中建议不要进行其他操作&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Measures the drive&apos;s performance. For accurate results, avoid other operations while the test runs&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>已用时：00：00：00</source>
        <translation>Elapsed: 00:00:00</translation>
    </message>
    <message>
        <source>开始测试</source>
        <translation>Start test</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Results</translation>
    </message>
    <message>
        <source>停止测试</source>
        <translation>Stop test</translation>
    </message>
    <message>
        <source>已用时:00:00:00</source>
        <translation>Elapsed: 00:00:00</translation>
    </message>
    <message>
        <source>已用时:%1:%2:%3</source>
        <translation>Elapsed: %1:%2:%3</translation>
    </message>
    <message>
        <source>%1（可用%2 GiB）</source>
        <translation>%1 (%2 GiB free)</translation>
    </message>
    <message>
        <source>性能测试失败：%1</source>
        <translation>Performance test failed: %1</translation>
    </message>
    <message>
        <source>无法在分区%1上创建测试文件或完成测试</source>
        <translation>Could not create the test file on partition %1 or finish the test there</translation>
    </message>
    <message>
        <source>测试磁盘：%1</source>
        <translation>Tested disk: %1</translation>
    </message>
    <message>
        <source>物理磁盘%1 %2</source>
        <translation>Physical disk %1 %2</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1 MB/s，已写入 %2 / %3</source>
        <translation>%1 MB/s, %2 of %3 written</translation>
    </message>
    <message>
        <source>%1次</source>
        <translation>%1 run(s)</translation>
    </message>
    <message>
        <source>%1，每项测试%2次</source>
        <translation>%1, %2 runs per test</translation>
    </message>
    <message>
        <source>CSV文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>NVMe</source>
        <translation>NVMe</translation>
    </message>
    <message>
        <source>PNG图片 (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>上次 %1</source>
        <translation>last %1</translation>
    </message>
    <message>
        <source>上次测试：%1</source>
        <translation>Previous run: %1</translation>
    </message>
    <message>
        <source>保存CSV</source>
        <translation>Save CSV</translation>
    </message>
    <message>
        <source>保存为CSV</source>
        <translation>Save as CSV</translation>
    </message>
    <message>
        <source>保存为图片</source>
        <translation>Save as image</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>Save image</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>write</translation>
    </message>
    <message>
        <source>写入速度在第%1秒从%2降至%3（缓存约%4 GiB）</source>
        <translation>The write speed fell after %1 s from %2 to %3 (a cache of about %4 GiB)</translation>
    </message>
    <message>
        <source>写入速度没有下降</source>
        <translation>The write speed did not fall</translation>
    </message>
    <message>
        <source>可用空间的1/4</source>
        <translation>1/4 of free space</translation>
    </message>
    <message>
        <source>块 %1 · 队列深度 %2 · 线程 %3</source>
        <translation>block %1 · queue depth %2 · threads %3</translation>
    </message>
    <message>
        <source>复制文本</source>
        <translation>Copy text</translation>
    </message>
    <message>
        <source>实际使用 (Q1T1)</source>
        <translation>Real world (Q1T1)</translation>
    </message>
    <message>
        <source>峰值性能</source>
        <translation>Peak</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>持续写入</source>
        <translation>Sustained write</translation>
    </message>
    <message>
        <source>持续写入失败：%1</source>
        <translation>Sustained write failed: %1</translation>
    </message>
    <message>
        <source>无法保存 %1</source>
        <translation>Could not save %1</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>正在写入……</source>
        <translation>Writing…</translation>
    </message>
    <message>
        <source>测试中……</source>
        <translation>testing…</translation>
    </message>
    <message>
        <source>测试文件位于 %1，已删除</source>
        <translation>The test file was in %1 and is deleted</translation>
    </message>
    <message>
        <source>测试文件：%1</source>
        <translation>Test file: %1</translation>
    </message>
    <message>
        <source>测试文件：%1，位于 %2；每项测试%3次，取最佳</source>
        <translation>Test file: %1 in %2; best of %3 run(s) per test</translation>
    </message>
    <message>
        <source>混合 %1/%2</source>
        <translation>mix %1/%2</translation>
    </message>
    <message>
        <source>混合 70/30</source>
        <translation>Mixed 70/30</translation>
    </message>
    <message>
        <source>物理磁盘%1上没有可用空间大于%2的已挂载分区（已检查：%3）</source>
        <translation>Physical disk %1 has no mounted partition with more than %2 free (checked: %3)</translation>
    </message>
    <message>
        <source>物理磁盘%1上没有已挂载的分区。测试需要一个可用空间大于%2的已挂载分区</source>
        <translation>Physical disk %1 has no mounted partition. The test needs a mounted partition with more than %2 free</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>seconds</translation>
    </message>
    <message>
        <source>第%1/%2次</source>
        <translation>run %1 of %2</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>read</translation>
    </message>
    <message>
        <source>顺序写入，写完即删除</source>
        <translation>a sequential write, deleted when done</translation>
    </message>
    <message>
        <source>（模拟的实验室驱动器：结果为模拟值）</source>
        <translation> (lab drive: simulated figures)</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>硬盘卷总计（%1，%2个分区）</source>
        <translation>Disk volumes (%1, partitions: %2)</translation>
    </message>
    <message>
        <source>%1盘</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>系统信息</source>
        <translation>System information</translation>
    </message>
    <message>
        <source>S.M.A.R.T信息</source>
        <translation>S.M.A.R.T. information</translation>
    </message>
    <message>
        <source>性能测试</source>
        <translation>Performance test</translation>
    </message>
    <message>
        <source>安全擦除</source>
        <translation>Secure erase</translation>
    </message>
    <message>
        <source>系统迁移</source>
        <translation>System migration</translation>
    </message>
    <message>
        <source>更多工具</source>
        <translation>More tools</translation>
    </message>
    <message>
        <source>更新升级</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>磁盘概况</source>
        <translation>Disk overview</translation>
    </message>
</context>
<context>
    <name>SelfTest</name>
    <message>
        <source>简短</source>
        <translation>short</translation>
    </message>
    <message>
        <source>扩展</source>
        <translation>extended</translation>
    </message>
    <message>
        <source>传输</source>
        <translation>conveyance</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>%1自检已开始，预计需要 %2 分钟</source>
        <translation>Self-test started: %1, expected to take %2 min</translation>
    </message>
    <message>
        <source>正在运行的自检已中止</source>
        <translation>The running self-test was aborted</translation>
    </message>
    <message>
        <source>没有正在运行的自检</source>
        <translation>No self-test is running</translation>
    </message>
    <message>
        <source>磁盘不提供%1自检</source>
        <translation>The drive does not offer the %1 self-test</translation>
    </message>
    <message>
        <source>磁盘不提供自检</source>
        <translation>The drive offers no self-test</translation>
    </message>
    <message>
        <source>已有自检正在运行（%1，已完成 %2%）</source>
        <translation>A self-test is already running (%1, %2% done)</translation>
    </message>
    <message>
        <source>USB 桥接芯片不向磁盘转发自检命令</source>
        <translation>The USB bridge does not pass the self-test command to the drive</translation>
    </message>
    <message>
        <source>此总线上无法运行自检</source>
        <translation>Self-tests cannot be run on this bus</translation>
    </message>
    <message>
        <source>无法打开磁盘</source>
        <translation>The drive could not be opened</translation>
    </message>
    <message>
        <source>无法读取自检状态（状态 %2）</source>
        <translation>The self-test status could not be read (status %2)</translation>
    </message>
    <message>
        <source>磁盘拒绝了自检命令（状态 %2）</source>
        <translation>The drive refused the self-test command (status %2)</translation>
    </message>
    <message>
        <source>通过</source>
        <translation>Passed</translation>
    </message>
    <message>
        <source>失败，出错 LBA %2</source>
        <translation>Failed at LBA %2</translation>
    </message>
    <message>
        <source>失败，出错段 %2</source>
        <translation>Failed in segment %2</translation>
    </message>
    <message>
        <source>失败（结果代码 %2）</source>
        <translation>Failed (result code %2)</translation>
    </message>
    <message>
        <source>已中止</source>
        <translation>Aborted</translation>
    </message>
    <message>
        <source>被复位中断</source>
        <translation>Interrupted by a reset</translation>
    </message>
    <message>
        <source>%1自检正在运行，已完成 %2%</source>
        <translation>Self-test running: %1, %2% done</translation>
    </message>
    <message>
        <source>%1自检正在运行，已完成 %2%，约剩 %3 秒</source>
        <translation>Self-test running: %1, %2% done, about %3 s left</translation>
    </message>
</context>
<context>
    <name>SelfTestPanel</name>
    <message>
        <source>自检</source>
        <translation>Self-test</translation>
    </message>
    <message>
        <source>开始自检</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>中止自检</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>通电时间（小时）</source>
        <translation>Power-on hours</translation>
    </message>
    <message>
        <source>出错 LBA</source>
        <translation>Failing LBA</translation>
    </message>
    <message>
        <source>%1（约 %2 分钟）</source>
        <translation>%1 (about %2 min)</translation>
    </message>
</context>
<context>
    <name>aboutUsWidget</name>
    <message>
        <source>当前版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>本软件按现状提供，不作任何明示或暗示的保证。因使用本软件造成的数据丢失或其他损失，开发者不承担责任。操作前请备份重要数据。</source>
        <translation>Provided as is, with no express or implied warranty. The developers are not liable for any loss of data or other damage caused by its use. Back up important data first.</translation>
    </message>
    <message>
        <source>任何建议可以反馈到</source>
        <translation>Send any suggestions to</translation>
    </message>
</context>
<context>
    <name>diskInfoWidget</name>
    <message>
        <source>S.M.A.R.T.功能</source>
        <translation>S.M.A.R.T.</translation>
    </message>
    <message>
        <source>NCQ功能</source>
        <translation>NCQ</translation>
    </message>
    <message>
        <source>Dev Sleep功能</source>
        <translation>Dev Sleep</translation>
    </message>
    <message>
        <source>HIPM功能</source>
        <translation>HIPM</translation>
    </message>
    <message>
        <source>DIPM功能</source>
        <translation>DIPM</translation>
    </message>
    <message>
        <source>Trim功能</source>
        <translation>TRIM</translation>
    </message>
    <message>
        <source>WWN功能</source>
        <translation>WWN</translation>
    </message>
    <message>
        <source>AES功能</source>
        <translation>AES</translation>
    </message>
    <message>
        <source>SM4功能</source>
        <translation>SM4</translation>
    </message>
    <message>
        <source>Opal功能</source>
        <translation>Opal</translation>
    </message>
    <message>
        <source>PLD功能</source>
        <translation>PLD</translation>
    </message>
    <message>
        <source>PLP功能</source>
        <translation>PLP</translation>
    </message>
    <message>
        <source>Unknow</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>支持功能</source>
        <translation>Support</translation>
    </message>
    <message>
        <source>型号（MN）</source>
        <translation>Model (MN)</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation>Firmware version</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>接口</source>
        <translation>Interface</translation>
    </message>
    <message>
        <source>WWN</source>
        <translation>WWN</translation>
    </message>
    <message>
        <source>磁盘卷总计</source>
        <translation>Disk volumes</translation>
    </message>
    <message>
        <source>物理磁盘%1 %2</source>
        <translation>Physical disk %1 %2</translation>
    </message>
    <message>
        <source>剩余寿命</source>
        <translation>Remaining life</translation>
    </message>
    <message>
        <source>介质已变为只读</source>
        <translation>The media has been placed in read-only mode</translation>
    </message>
    <message>
        <source>可靠性下降（介质或内部错误）</source>
        <translation>Reliability degraded (media or internal errors)</translation>
    </message>
    <message>
        <source>备用空间低于阈值（%1%，阈值 %2%）</source>
        <translation>Available spare below its threshold (%1 %, threshold %2 %)</translation>
    </message>
    <message>
        <source>易失性存储备份失败</source>
        <translation>Volatile memory backup failed</translation>
    </message>
    <message>
        <source>温度超出磁盘的限制</source>
        <translation>Temperature outside the drive&apos;s limits</translation>
    </message>
    <message>
        <source>剩余寿命 %1%，低于 %2%</source>
        <translation>Remaining life %1 %, below %2 %</translation>
    </message>
    <message>
        <source>介质和数据完整性错误：%1</source>
        <translation>Media and data integrity errors: %1</translation>
    </message>
    <message>
        <source>重新分配的扇区：%1</source>
        <translation>Reallocated sectors: %1</translation>
    </message>
    <message>
        <source>温度 %1℃，高于警告阈值 %2℃</source>
        <translation>Temperature %1 ℃, above the warning threshold of %2 ℃</translation>
    </message>
    <message>
        <source>磁盘没有响应</source>
        <translation>The drive does not answer</translation>
    </message>
    <message>
        <source>USB 桥接芯片没有应答任何探测</source>
        <translation>The USB bridge answers neither probe (SAT, NVMe)</translation>
    </message>
    <message>
        <source>无法读取 S.M.A.R.T. 数据</source>
        <translation>The S.M.A.R.T. data could not be read</translation>
    </message>
    <message>
        <source>S.M.A.R.T. 数据无法评级</source>
        <translation>No rating for this drive&apos;s S.M.A.R.T. data</translation>
    </message>
    <message>
        <source>正在读取…</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <source>高于警告阈值 %1℃</source>
        <translation>Above the warning threshold of %1 ℃</translation>
    </message>
    <message>
        <source>磁盘自检结论为失败：有属性超出阈值</source>
        <translation>The drive&apos;s own verdict is failing: an attribute is past its threshold</translation>
    </message>
    <message>
        <source>持久内存区域已变为只读</source>
        <translation>The persistent memory region has been placed in read-only mode</translation>
    </message>
    <message>
        <source>属性 %1 已达到阈值（当前值 %2，阈值 %3）</source>
        <translation>Attribute %1 is at its threshold (value %2, threshold %3)</translation>
    </message>
    <message>
        <source>等待重新映射的扇区：%1</source>
        <translation>Sectors pending reallocation: %1</translation>
    </message>
    <message>
        <source>离线扫描无法校正的扇区：%1</source>
        <translation>Sectors the offline scan could not correct: %1</translation>
    </message>
    <message>
        <source>报告的无法校正错误：%1</source>
        <translation>Reported uncorrectable errors: %1</translation>
    </message>
    <message>
        <source>命令超时：%1</source>
        <translation>Command timeouts: %1</translation>
    </message>
    <message>
        <source>额定寿命已用完（已用 %1%）</source>
        <translation>The rated life is used up (%1% used)</translation>
    </message>
    <message>
        <source>属性 %1 已达到阈值，仅供参考（当前值 %2，阈值 %3）</source>
        <translation>Attribute %1 is at its threshold, for information only (value %2, threshold %3)</translation>
    </message>
    <message>
        <source>磁盘的错误日志记录了 %1 个错误</source>
        <translation>The drive&apos;s error log holds %1 errors</translation>
    </message>
    <message>
        <source>磁盘未报告寿命，按其余数据评级</source>
        <translation>The drive reports no life; rated on the rest of its data</translation>
    </message>
    <message>
        <source>剩余寿命来自 NVMe 已用百分比</source>
        <translation>Remaining life from the NVMe Percentage Used</translation>
    </message>
    <message>
        <source>剩余寿命来自设备统计的已用耐久百分比</source>
        <translation>Remaining life from Device Statistics (endurance used)</translation>
    </message>
    <message>
        <source>剩余寿命来自厂商的 S.M.A.R.T. 属性</source>
        <translation>Remaining life from the maker&apos;s S.M.A.R.T. attribute</translation>
    </message>
    <message>
        <source>剩余寿命来自磁盘数据库的磨损属性</source>
        <translation>Remaining life from the drive database&apos;s wear attribute</translation>
    </message>
    <message>
        <source>寿命未知</source>
        <translation>Life unknown</translation>
    </message>
    <message>
        <source>磁盘自检结论：通过</source>
        <translation>Drive&apos;s own verdict: passed</translation>
    </message>
    <message>
        <source>磁盘自检结论：失败</source>
        <translation>Drive&apos;s own verdict: failing</translation>
    </message>
    <message>
        <source>磁盘自检结论：未报告</source>
        <translation>Drive&apos;s own verdict: not reported</translation>
    </message>
    <message>
        <source>最近一次自检失败，出错 LBA %1</source>
        <translation>The last self-test failed at LBA %1</translation>
    </message>
    <message>
        <source>最近一次自检失败</source>
        <translation>The last self-test failed</translation>
    </message>
    <message>
        <source>历史与预测</source>
        <translation>History and forecast</translation>
    </message>
</context>
<context>
    <name>historyWidget</name>
    <message>
        <source>磁盘历史</source>
        <translation>Drive history</translation>
    </message>
    <message>
        <source>范围</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>一周</source>
        <translation>Week</translation>
    </message>
    <message>
        <source>一个月</source>
        <translation>Month</translation>
    </message>
    <message>
        <source>一年</source>
        <translation>Year</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>剩余寿命</source>
        <translation>Remaining life</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>主机写入量</source>
        <translation>Written by the host</translation>
    </message>
    <message>
        <source>事件</source>
        <translation>Events</translation>
    </message>
    <message>
        <source>接受此值</source>
        <translation>Accept this value</translation>
    </message>
    <message>
        <source>在该数值再次增长之前不再通知</source>
        <translation>No notice until the value grows again</translation>
    </message>
    <message>
        <source>登录时在托盘中启动，磁盘变差时通知我</source>
        <translation>Start in the tray at login and tell me when a drive gets worse</translation>
    </message>
    <message>
        <source>无法更改登录时启动：%1</source>
        <translation>Cannot change the start at login: %1</translation>
    </message>
    <message>
        <source>没有可显示历史的磁盘</source>
        <translation>No drive with a history to show</translation>
    </message>
    <message>
        <source>物理磁盘%1（%2）</source>
        <translation>Physical disk %1 (%2)</translation>
    </message>
    <message>
        <source>剩余寿命（%）</source>
        <translation>Remaining life (%)</translation>
    </message>
    <message>
        <source>温度（℃）</source>
        <translation>Temperature (℃)</translation>
    </message>
    <message>
        <source>主机写入（TB）</source>
        <translation>Written by the host (TB)</translation>
    </message>
    <message>
        <source>新错误</source>
        <translation>New errors</translation>
    </message>
    <message>
        <source>评级变化</source>
        <translation>Rating changes</translation>
    </message>
    <message>
        <source>自检</source>
        <translation>Self-tests</translation>
    </message>
    <message>
        <source>（已接受）</source>
        <translation> (accepted)</translation>
    </message>
</context>
<context>
    <name>mainDiskSelectBar</name>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>物理磁盘%1 %2</source>
        <translation>Physical disk %1 %2</translation>
    </message>
</context>
<context>
    <name>mainTitleBar</name>
    <message>
        <source>帮助文档</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>关于我们</source>
        <translation>About</translation>
    </message>
    <message>
        <source>找不到帮助文档：%1</source>
        <translation>The help document was not found: %1</translation>
    </message>
    <message>
        <source>没有可以打开PDF文档的程序。请安装PDF阅读器（例如 evince 或 okular），或直接打开：%1</source>
        <translation>No program can open PDF documents. Install a PDF reader (evince or okular, for example) or open the document directly: %1</translation>
    </message>
</context>
<context>
    <name>mainWidget</name>
    <message>
        <source>Tarnwell</source>
        <translation>Tarnwell</translation>
    </message>
    <message>
        <source>虚拟实验室（模拟磁盘）：%1</source>
        <translation>Virtual lab (simulated disks): %1</translation>
    </message>
    <message>
        <source>虚拟实验室 · 模拟磁盘</source>
        <translation>Virtual lab · simulated disks</translation>
    </message>
    <message>
        <source>有其他任务正在进行中，当前窗口无法关闭</source>
        <translation>Another task is in progress, so the window cannot be closed now.</translation>
    </message>
    <message>
        <source>最小化到系统托盘？</source>
        <translation>Minimize to the system tray?</translation>
    </message>
    <message>
        <source>没有可用的系统托盘。退出程序？</source>
        <translation>There is no system tray to minimise the window to. Quit the program?</translation>
    </message>
    <message>
        <source>已最小化到系统托盘</source>
        <translation>Minimised to the system tray</translation>
    </message>
    <message>
        <source>物理磁盘%1（%2）</source>
        <translation>Physical disk %1 (%2)</translation>
    </message>
    <message>
        <source>Tarnwell：%1</source>
        <translation>Tarnwell: %1</translation>
    </message>
</context>
<context>
    <name>moreToolsWidget</name>
    <message>
        <source>更多工具</source>
        <translation>More tools</translation>
    </message>
    <message>
        <source>第三方工具</source>
        <translation>Third-party tools</translation>
    </message>
    <message>
        <source>硬盘信息读取工具</source>
        <translation>Disk information tool</translation>
    </message>
    <message>
        <source>硬盘分区工具</source>
        <translation>Disk partitioning tool</translation>
    </message>
    <message>
        <source>硬盘性能测试工具</source>
        <translation>Disk benchmark tool</translation>
    </message>
    <message>
        <source>硬盘坏道测试工具</source>
        <translation>Bad sector test tool</translation>
    </message>
    <message>
        <source>以上工具均可从Debian软件源安装：</source>
        <translation>All of them install from Debian&apos;s archive: </translation>
    </message>
</context>
<context>
    <name>myWidget</name>
    <message>
        <source>当前有其他任务正在进行，无法进行本次操作</source>
        <translation>Another task is in progress; this operation cannot be started now.</translation>
    </message>
</context>
<context>
    <name>noDiskWidget</name>
    <message>
        <source>未检测到SSD</source>
        <translation>No SSD detected</translation>
    </message>
    <message>
        <source>请插入SSD或重新通电再试</source>
        <translation>Connect an SSD, or power-cycle it, and try again</translation>
    </message>
    <message>
        <source>有%1个磁盘因权限不足无法打开。请以管理员身份启动 Tarnwell：在菜单中选择“Tarnwell（管理员）”，或在终端中运行 tarnwell-pkexec（或用 sudo 启动）。</source>
        <translation>%1 disk(s) could not be opened: permission denied. Start Tarnwell as administrator: choose “Tarnwell (administrator)” in the menu, or run tarnwell-pkexec in a terminal (or start it with sudo).</translation>
    </message>
    <message>
        <source>正在读取磁盘…</source>
        <translation>Reading the drives…</translation>
    </message>
</context>
<context>
    <name>secureEraseWidget</name>
    <message>
        <source>安全擦除</source>
        <translation>Secure erase</translation>
    </message>
    <message>
        <source>单击【安全擦除】按钮，将永久删除该SSD的所有数据，大约需要10秒</source>
        <translation>Clicking [Secure Erase] permanently deletes all data on this SSD. It takes about 10 seconds.</translation>
    </message>
    <message>
        <source>正在擦除数据…</source>
        <translation>Erasing data…</translation>
    </message>
    <message>
        <source>擦除成功</source>
        <translation>Erase succeeded</translation>
    </message>
    <message>
        <source>擦除失败</source>
        <translation>Erase failed</translation>
    </message>
    <message>
        <source>所选磁盘在确认期间发生了变化，未进行擦除，请重新确认</source>
        <translation>The selected disk changed while you were asked. Nothing was erased; please confirm again</translation>
    </message>
    <message>
        <source>确定要对%1进行【安全擦除】？该SSD上的所有数据将被删除</source>
        <translation>Run a secure erase on %1? All data on this SSD will be deleted</translation>
    </message>
    <message>
        <source>；擦除将作用于该控制器的所有命名空间，其上的数据也将被删除</source>
        <translation>; the erase reaches every namespace of this controller, and their data will be deleted too</translation>
    </message>
    <message>
        <source>擦除磁盘%1</source>
        <translation>Erase disk %1</translation>
    </message>
</context>
<context>
    <name>smartWidget</name>
    <message>
        <source>S.M.A.R.T.信息</source>
        <translation>S.M.A.R.T. information</translation>
    </message>
    <message>
        <source>复制到剪切板</source>
        <translation>Copy to clipboard</translation>
    </message>
    <message>
        <source>    导出</source>
        <translation>    Export</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>FlagL</source>
        <translation>FlagL</translation>
    </message>
    <message>
        <source>FlagH</source>
        <translation>FlagH</translation>
    </message>
    <message>
        <source>Attribute</source>
        <translation>Attribute</translation>
    </message>
    <message>
        <source>Worst</source>
        <translation>Worst</translation>
    </message>
    <message>
        <source>Raw Attribute Data</source>
        <translation>Raw Attribute Data</translation>
    </message>
    <message>
        <source>RawValue</source>
        <translation>RawValue</translation>
    </message>
    <message>
        <source>数值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>阈值</source>
        <translation>Threshold</translation>
    </message>
    <message>
        <source>Excel 文件(*.xlsx *.xls)</source>
        <translation>Excel files(*.xlsx *.xls)</translation>
    </message>
    <message>
        <source>%1 已存在，是否替换？</source>
        <translation>%1 already exists. Replace it?</translation>
    </message>
    <message>
        <source>导出失败：无法写入 %1</source>
        <translation>Export failed: %1 cannot be written</translation>
    </message>
    <message>
        <source>已导出到：%1</source>
        <translation>Exported to: %1</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation>Firmware version</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>严重警告</source>
        <translation>Critical warning</translation>
    </message>
    <message>
        <source>磁盘报告的严重问题，每一位代表一种；0 表示没有</source>
        <translation>Serious problems the drive reports, one per bit; 0 for none</translation>
    </message>
    <message>
        <source>综合温度</source>
        <translation>Composite temperature</translation>
    </message>
    <message>
        <source>磁盘整体的温度</source>
        <translation>The drive&apos;s overall temperature</translation>
    </message>
    <message>
        <source>可用备用空间</source>
        <translation>Available spare</translation>
    </message>
    <message>
        <source>剩余的备用块占比，用于替换损坏的块</source>
        <translation>The share of spare blocks left to replace worn-out ones</translation>
    </message>
    <message>
        <source>可用备用空间阈值</source>
        <translation>Available spare threshold</translation>
    </message>
    <message>
        <source>可用备用空间低于此值时磁盘发出警告</source>
        <translation>The drive warns when the available spare falls below this</translation>
    </message>
    <message>
        <source>已用寿命百分比</source>
        <translation>Percentage used</translation>
    </message>
    <message>
        <source>已用掉的额定寿命，可超过 100</source>
        <translation>The share of the rated life used; may pass 100</translation>
    </message>
    <message>
        <source>耐久组严重警告汇总</source>
        <translation>Endurance group critical warning summary</translation>
    </message>
    <message>
        <source>读取的数据单元</source>
        <translation>Data units read</translation>
    </message>
    <message>
        <source>主机读取的数据量</source>
        <translation>Data the host read</translation>
    </message>
    <message>
        <source>写入的数据单元</source>
        <translation>Data units written</translation>
    </message>
    <message>
        <source>主机写入的数据量</source>
        <translation>Data the host wrote</translation>
    </message>
    <message>
        <source>主机读取命令数</source>
        <translation>Host read commands</translation>
    </message>
    <message>
        <source>主机写入命令数</source>
        <translation>Host write commands</translation>
    </message>
    <message>
        <source>控制器忙碌时间</source>
        <translation>Controller busy time</translation>
    </message>
    <message>
        <source>控制器处理命令的时间（分钟）</source>
        <translation>Time the controller spent on commands (minutes)</translation>
    </message>
    <message>
        <source>通电次数</source>
        <translation>Power cycles</translation>
    </message>
    <message>
        <source>磁盘通电的次数</source>
        <translation>How often the drive was powered on</translation>
    </message>
    <message>
        <source>通电时间</source>
        <translation>Power-on hours</translation>
    </message>
    <message>
        <source>磁盘通电的总时间（小时）</source>
        <translation>Hours the drive has been powered on</translation>
    </message>
    <message>
        <source>不安全关机次数</source>
        <translation>Unsafe shutdowns</translation>
    </message>
    <message>
        <source>未正常通知磁盘就断电的次数</source>
        <translation>Power losses without the drive being told first</translation>
    </message>
    <message>
        <source>介质和数据完整性错误</source>
        <translation>Media and data integrity errors</translation>
    </message>
    <message>
        <source>无法恢复的数据错误；不为 0 时应备份数据</source>
        <translation>Data errors that could not be recovered; back up your data when not 0</translation>
    </message>
    <message>
        <source>错误信息日志条目数</source>
        <translation>Error information log entries</translation>
    </message>
    <message>
        <source>磁盘错误日志中记录的条目总数</source>
        <translation>Entries the drive has logged in its error log</translation>
    </message>
    <message>
        <source>超过警告温度的时间</source>
        <translation>Time above the warning temperature</translation>
    </message>
    <message>
        <source>温度高于警告阈值的时间（分钟）</source>
        <translation>Minutes the temperature was above the warning threshold</translation>
    </message>
    <message>
        <source>超过临界温度的时间</source>
        <translation>Time above the critical temperature</translation>
    </message>
    <message>
        <source>温度高于临界阈值的时间（分钟）</source>
        <translation>Minutes the temperature was above the critical threshold</translation>
    </message>
    <message>
        <source>温控降速 1 次数</source>
        <translation>Thermal management 1 transitions</translation>
    </message>
    <message>
        <source>温控降速 2 次数</source>
        <translation>Thermal management 2 transitions</translation>
    </message>
    <message>
        <source>温控降速 1 总时间</source>
        <translation>Time in thermal management 1</translation>
    </message>
    <message>
        <source>温控降速 2 总时间</source>
        <translation>Time in thermal management 2</translation>
    </message>
    <message>
        <source>读取时出现的底层错误率，含义因厂商而异</source>
        <translation>Low-level read error rate; its meaning differs by maker</translation>
    </message>
    <message>
        <source>已重新分配的扇区数；增长说明介质正在损坏</source>
        <translation>Sectors reallocated; a growing count means the media is wearing out</translation>
    </message>
    <message>
        <source>磁盘通电的总时间</source>
        <translation>Time the drive has been powered on</translation>
    </message>
    <message>
        <source>闪存的磨损均衡（擦写）程度</source>
        <translation>Wear levelling (erase) count of the flash</translation>
    </message>
    <message>
        <source>纠错也无法恢复的错误数</source>
        <translation>Errors that error correction could not recover</translation>
    </message>
    <message>
        <source>命令超时的次数，常与连接或供电有关</source>
        <translation>Commands that timed out; often a cable or power problem</translation>
    </message>
    <message>
        <source>磁盘的温度</source>
        <translation>The drive&apos;s temperature</translation>
    </message>
    <message>
        <source>等待重新映射的不稳定扇区数</source>
        <translation>Unstable sectors waiting to be reallocated</translation>
    </message>
    <message>
        <source>离线扫描发现的无法校正的扇区数</source>
        <translation>Sectors the offline scan found uncorrectable</translation>
    </message>
    <message>
        <source>接口传输的校验错误，常与数据线有关</source>
        <translation>Interface transfer CRC errors; often the data cable</translation>
    </message>
    <message>
        <source>厂商定义的寿命或温度指示</source>
        <translation>A life or temperature indicator the maker defines</translation>
    </message>
    <message>
        <source>厂商定义的介质磨损或闪存写入量</source>
        <translation>Media wear or flash writes, as the maker defines</translation>
    </message>
    <message>
        <source>主机写入的总量</source>
        <translation>Total the host wrote</translation>
    </message>
    <message>
        <source>主机读取的总量</source>
        <translation>Total the host read</translation>
    </message>
    <message>
        <source>设备统计</source>
        <translation>Device Statistics</translation>
    </message>
    <message>
        <source>错误日志</source>
        <translation>Error log</translation>
    </message>
    <message>
        <source>原始值</source>
        <translation>Raw value</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failing</translation>
    </message>
    <message>
        <source>已达阈值</source>
        <translation>At threshold</translation>
    </message>
    <message>
        <source>预失效属性的当前值已达到或低于阈值：磁盘可能即将失效</source>
        <translation>A pre-failure attribute is at or below its threshold: the drive may fail soon</translation>
    </message>
    <message>
        <source>参考属性的当前值已达到或低于阈值</source>
        <translation>An advisory attribute is at or below its threshold</translation>
    </message>
    <message>
        <source>温度传感器 %1</source>
        <translation>Temperature sensor %1</translation>
    </message>
    <message>
        <source>该传感器的温度；磁盘没有此传感器时为空</source>
        <translation>This sensor&apos;s temperature; empty when the drive has no such sensor</translation>
    </message>
    <message>
        <source>此磁盘不提供</source>
        <translation>Not offered by this drive</translation>
    </message>
    <message>
        <source>%1 个扇区（%2）</source>
        <translation>%1 sectors (%2)</translation>
    </message>
    <message>
        <source>通电时间：%1 小时</source>
        <translation>Power-on hours: %1</translation>
    </message>
    <message>
        <source>写入：%1</source>
        <translation>Written: %1</translation>
    </message>
    <message>
        <source>读取：%1</source>
        <translation>Read: %1</translation>
    </message>
    <message>
        <source>报告的无法校正错误：%1</source>
        <translation>Reported uncorrectable errors: %1</translation>
    </message>
    <message>
        <source>当前温度：%1℃</source>
        <translation>Current temperature: %1℃</translation>
    </message>
    <message>
        <source>已用耐久百分比：%1%</source>
        <translation>Endurance used: %1%</translation>
    </message>
    <message>
        <source>磁盘没有给出已知的统计项</source>
        <translation>The drive gives none of the known statistics</translation>
    </message>
    <message>
        <source>没有记录的错误</source>
        <translation>No error logged</translation>
    </message>
    <message>
        <source>最新的 %1 条记录</source>
        <translation>The newest %1 entries</translation>
    </message>
    <message>
        <source>共记录 %1 个错误，最新的 %2 条如下</source>
        <translation>%1 errors logged; the newest %2 below</translation>
    </message>
    <message>
        <source>错误计数</source>
        <translation>Error count</translation>
    </message>
    <message>
        <source>队列</source>
        <translation>Queue</translation>
    </message>
    <message>
        <source>命令 ID</source>
        <translation>Command ID</translation>
    </message>
    <message>
        <source>LBA</source>
        <translation>LBA</translation>
    </message>
    <message>
        <source>通电时间（小时）</source>
        <translation>Power-on hours</translation>
    </message>
    <message>
        <source>命令</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>最高温度：%1℃</source>
        <translation>Highest temperature: %1℃</translation>
    </message>
    <message>
        <source>最低温度：%1℃</source>
        <translation>Lowest temperature: %1℃</translation>
    </message>
    <message>
        <source>该磁盘没有可显示的 S.M.A.R.T. 数据</source>
        <translation>This disk has no S.M.A.R.T. data to show</translation>
    </message>
    <message>
        <source>自检</source>
        <translation>Self-test</translation>
    </message>
</context>
<context>
    <name>sysInfoWidget</name>
    <message>
        <source>系统信息</source>
        <translation>System information</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Excel 文件(*.xlsx *xls)</source>
        <translation>Excel files(*.xlsx *xls)</translation>
    </message>
    <message>
        <source>导出失败：%1</source>
        <translation>Export failed: %1</translation>
    </message>
</context>
<context>
    <name>updateWidget</name>
    <message>
        <source>更新升级</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>软件更新</source>
        <translation>Software update</translation>
    </message>
    <message>
        <source>当前版本：%1</source>
        <translation>Current version: %1</translation>
    </message>
    <message>
        <source>更新软件下载地址：</source>
        <translation>Download newer versions: </translation>
    </message>
    <message>
        <source>固件更新</source>
        <translation>Firmware update</translation>
    </message>
    <message>
        <source>当前版本</source>
        <translation>Current version</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>选择升级文件</source>
        <translation>Choose firmware file</translation>
    </message>
    <message>
        <source>型号: </source>
        <translation>Model: </translation>
    </message>
    <message>
        <source>序列号: </source>
        <translation>Serial number: </translation>
    </message>
    <message>
        <source>当前版本: </source>
        <translation>Current version: </translation>
    </message>
    <message>
        <source>File(*.bin)</source>
        <translation>Firmware image (*.bin)</translation>
    </message>
    <message>
        <source>打开升级bin文件失败</source>
        <translation>The firmware file cannot be opened</translation>
    </message>
    <message>
        <source>磁盘正被其他任务占用（例如迁移正在读取它），未写入任何内容</source>
        <translation>The disk is held by another task (a migration reading it, for one): nothing was written</translation>
    </message>
    <message>
        <source>打开磁盘失败</source>
        <translation>The disk cannot be opened</translation>
    </message>
    <message>
        <source>升级成功</source>
        <translation>The update succeeded</translation>
    </message>
    <message>
        <source>在Linux上，新版本由系统的软件包管理器提供（例如 sudo apt update &amp;&amp; sudo apt upgrade）</source>
        <translation>On Linux, new versions come from the system&apos;s package manager (sudo apt update &amp;&amp; sudo apt upgrade, for example)</translation>
    </message>
    <message>
        <source>文件太短，不是固件文件</source>
        <translation>the file is too short to be a firmware image</translation>
    </message>
    <message>
        <source>固件文件的校验和错误：文件已损坏或不是固件文件</source>
        <translation>the image&apos;s checksum is wrong: the file is damaged or not a firmware image</translation>
    </message>
    <message>
        <source>固件文件适用于其他硬件：其信息块与磁盘的不一致（控制器标识、硬件参数）</source>
        <translation>the image is made for other hardware: its information block does not match the drive&apos;s (controller identifier, hardware values)</translation>
    </message>
    <message>
        <source>新固件版本%1与磁盘当前的版本%2不匹配：前七个字符必须相同，最后一个字符不能更小</source>
        <translation>the new firmware revision %1 does not fit the drive&apos;s %2: the first seven characters must be equal and the last must not be smaller</translation>
    </message>
    <message>
        <source>该磁盘不是本厂商的磁盘，或其信息块没有已知的固件系列</source>
        <translation>the drive is not one of the maker&apos;s drives, or its information block names no known firmware family</translation>
    </message>
    <message>
        <source>文件名中没有新固件版本（文件名的第9至16个字符）</source>
        <translation>the file name carries no new firmware revision (its characters 9 to 16)</translation>
    </message>
    <message>
        <source>升级失败：%1</source>
        <translation>The update failed: %1</translation>
    </message>
    <message>
        <source>文件是空的</source>
        <translation>the file is empty</translation>
    </message>
    <message>
        <source>文件大于32 MiB，不能写入磁盘</source>
        <translation>the file is larger than 32 MiB and cannot be sent to a drive</translation>
    </message>
    <message>
        <source>将固件文件%1（版本%2）写入%3，当前固件版本%4？写入过程中断电或拔出磁盘可能使其无法使用。</source>
        <translation>Write the firmware file %1 (revision %2) to %3, whose firmware is now %4? Losing power or unplugging the disk while it is written can make the disk unusable.</translation>
    </message>
    <message>
        <source>更新固件</source>
        <translation>Update firmware</translation>
    </message>
    <message>
        <source>磁盘没有接受固件（状态%1）</source>
        <translation>the drive did not take the firmware (status %1)</translation>
    </message>
</context>
<context>
    <name>wComboBox</name>
    <message>
        <source>N/A</source>
        <translation>N/A</translation>
    </message>
    <message>
        <source>物理磁盘%1 %2</source>
        <translation>Physical disk %1 %2</translation>
    </message>
</context>
<context>
    <name>wComboBoxItems</name>
    <message>
        <source>物理磁盘%1 %2</source>
        <translation>Physical disk %1 %2</translation>
    </message>
</context>
<context>
    <name>wMessageDialog</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>wRoundProgressBar</name>
    <message>
        <source>正在迁移...</source>
        <translation>Migrating</translation>
    </message>
</context>
<context>
    <name>work</name>
    <message>
        <source>擦除会作用于该SSD控制器上的所有命名空间，其中的物理磁盘%1是系统盘，不能进行安全擦除</source>
        <translation>The erase reaches every namespace of this SSD&apos;s controller, and physical disk %1, one of them, is the system disk: it cannot be securely erased.</translation>
    </message>
    <message>
        <source>擦除会作用于该SSD控制器上的所有命名空间，其中物理磁盘%1的分区%2正在使用中，请先卸载该分区</source>
        <translation>The erase reaches every namespace of this SSD&apos;s controller, and partition %2 of physical disk %1, one of them, is in use. Unmount it first.</translation>
    </message>
    <message>
        <source>分区 %1 正在使用中，请先卸载该SSD上的所有分区</source>
        <translation>Partition %1 is in use. Unmount every partition of this SSD first.</translation>
    </message>
    <message>
        <source>擦除失败，且该SSD的安全密码未能解除，下次通电后可能被锁定</source>
        <translation>Erase failed, and the security password of this SSD could not be removed: it may be locked at its next power-up.</translation>
    </message>
    <message>
        <source>测试程序报告的结果不可能达到（%1 MB/s），已视为失败</source>
        <translation>The benchmark program reported an impossible result (%1 MB/s); the run counts as failed.</translation>
    </message>
    <message>
        <source>无法创建测试文件 %1：%2</source>
        <translation>The test file %1 could not be created: %2</translation>
    </message>
    <message>
        <source>测试文件所在的文件系统不支持直接读写（%1）</source>
        <translation>The file system of the test file does not support direct I/O (%1).</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>Out of memory.</translation>
    </message>
    <message>
        <source>无法写入测试文件 %1：%2</source>
        <translation>The test file %1 could not be written: %2</translation>
    </message>
    <message>
        <source>无法创建测试结果的共享内存：%1</source>
        <translation>The shared memory for the test results could not be created: %1</translation>
    </message>
    <message>
        <source>无法启动测试程序 %1：%2</source>
        <translation>The benchmark program %1 could not be started: %2</translation>
    </message>
    <message>
        <source>测试程序在 %1 秒内没有结束，已被终止</source>
        <translation>The benchmark program did not end within %1 seconds and was stopped.</translation>
    </message>
    <message>
        <source>测试程序被信号 %1 终止</source>
        <translation>The benchmark program was ended by signal %1.</translation>
    </message>
    <message>
        <source>测试程序运行失败（退出码 %1）</source>
        <translation>The benchmark program failed (exit status %1).</translation>
    </message>
    <message>
        <source>测试程序没有报告结果</source>
        <translation>The benchmark program reported no result.</translation>
    </message>
    <message>
        <source>测试没有测得任何结果：%1</source>
        <translation>The test measured nothing: %1</translation>
    </message>
    <message>
        <source>该SSD的接口类型不支持安全擦除（只支持SATA、USB转SATA、NVMe和USB转NVMe的SSD）</source>
        <translation>Secure erase is not supported for this kind of drive (only SATA, USB-to-SATA, NVMe and USB-to-NVMe SSDs have it).</translation>
    </message>
    <message>
        <source>该SSD不响应识别命令，不支持安全擦除</source>
        <translation>This SSD does not answer its identify command: secure erase is not supported for this kind of drive.</translation>
    </message>
    <message>
        <source>该SSD不提供安全擦除（既不支持清除（Sanitize）也不支持格式化（Format NVM））</source>
        <translation>This drive offers no secure erase (neither Sanitize nor Format NVM).</translation>
    </message>
    <message>
        <source>本系统无法向该SSD发送安全擦除所需的NVMe命令</source>
        <translation>This system cannot send the NVMe commands of a secure erase to this SSD.</translation>
    </message>
    <message>
        <source>该SSD仍在执行清除（已完成%1%），擦除尚未完成，请勿断电，稍后再查看</source>
        <translation>The SSD is still sanitizing (%1% done): the erase is not finished yet. Do not switch it off; look again later.</translation>
    </message>
    <message>
        <source>该SSD不支持ATA安全功能，无法进行安全擦除</source>
        <translation>This SSD does not support the ATA security feature set, which secure erase needs.</translation>
    </message>
    <message>
        <source>该SSD的安全功能已冻结，无法擦除。通常的解决办法：让电脑睡眠后再唤醒，或拔下SSD后重新插上，然后再试</source>
        <translation>The security of this SSD is frozen, so it refuses the erase. The usual remedy: suspend the computer and resume it, or unplug the SSD and plug it in again, then try again.</translation>
    </message>
    <message>
        <source>该SSD已被密码锁定，无法擦除。请先用它的密码解锁</source>
        <translation>This SSD is locked by a password and cannot be erased. Unlock it with its password first.</translation>
    </message>
    <message>
        <source>该SSD已设置安全密码，无法擦除。请先用它的密码解除安全密码</source>
        <translation>This SSD has a security password set and cannot be erased. Remove the password with it first.</translation>
    </message>
    <message>
        <source>擦除失败</source>
        <translation>Erase failed</translation>
    </message>
    <message>
        <source>系统盘不能进行安全擦除</source>
        <translation>The system disk cannot be securely erased</translation>
    </message>
    <message>
        <source>没有可用空间足够的已挂载分区</source>
        <translation>No mounted partition has enough free space</translation>
    </message>
</context>
</TS>
