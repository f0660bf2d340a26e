<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>DriveDescription</name>
    <message>
        <source>物理磁盘%1（%2，序列号 %3，%4）</source>
        <translation>物理磁盘%1（%2，序列号 %3，%4）</translation>
    </message>
</context>
<context>
    <name>DriveHistory</name>
    <message>
        <source>还没有历史记录（%1）</source>
        <translation>还没有历史记录（%1）</translation>
    </message>
    <message>
        <source>无法打开历史记录：%1</source>
        <translation>无法打开历史记录：%1</translation>
    </message>
    <message>
        <source>历史记录已损坏，已移至 %1，并开始新的记录</source>
        <translation>历史记录已损坏，已移至 %1，并开始新的记录</translation>
    </message>
    <message>
        <source>无法保存读数：%1</source>
        <translation>无法保存读数：%1</translation>
    </message>
    <message>
        <source>没有历史记录</source>
        <translation>没有历史记录</translation>
    </message>
    <message>
        <source>无法读取历史记录：%1</source>
        <translation>无法读取历史记录：%1</translation>
    </message>
    <message>
        <source>此历史记录只读，无法接受该数值</source>
        <translation>此历史记录只读，无法接受该数值</translation>
    </message>
    <message>
        <source>无法接受该数值：%1</source>
        <translation>无法接受该数值：%1</translation>
    </message>
    <message>
        <source>重新分配的扇区：%1（新增 %2）</source>
        <translation>重新分配的扇区：%1（新增 %2）</translation>
    </message>
    <message>
        <source>待映射的扇区：%1（新增 %2）</source>
        <translation>待映射的扇区：%1（新增 %2）</translation>
    </message>
    <message>
        <source>无法修正的扇区：%1（新增 %2）</source>
        <translation>无法修正的扇区：%1（新增 %2）</translation>
    </message>
    <message>
        <source>介质错误：%1（新增 %2）</source>
        <translation>介质错误：%1（新增 %2）</translation>
    </message>
    <message>
        <source>错误日志条目：%1（新增 %2）</source>
        <translation>错误日志条目：%1（新增 %2）</translation>
    </message>
    <message>
        <source>健康状态下降</source>
        <translation>健康状态下降</translation>
    </message>
    <message>
        <source>温度 %1 ℃，高于磁盘的阈值 %2 ℃</source>
        <translation>温度 %1 ℃，高于磁盘的阈值 %2 ℃</translation>
    </message>
    <message>
        <source>自检失败（结果 %1）</source>
        <translation>自检失败（结果 %1）</translation>
    </message>
    <message>
        <source>历史记录尚不足以预测。</source>
        <translation>历史记录尚不足以预测。</translation>
    </message>
    <message>
        <source>最近 %1 天未测到磨损。</source>
        <translation>最近 %1 天未测到磨损。</translation>
    </message>
    <message>
        <source>按此速度，寿命可超过一百年。</source>
        <translation>按此速度，寿命可超过一百年。</translation>
    </message>
    <message>
        <source>（%1 至 %2 之间）</source>
        <translation>（%1 至 %2 之间）</translation>
    </message>
    <message>
        <source>（不早于 %1）</source>
        <translation>（不早于 %1）</translation>
    </message>
    <message>
        <source>按此速度，约在 %1 剩余寿命为 10 %%2；约在 %3 寿命耗尽。</source>
        <translation>按此速度，约在 %1 剩余寿命为 10 %%2；约在 %3 寿命耗尽。</translation>
    </message>
    <message>
        <source>按此速度，约在 %1 寿命耗尽%2。</source>
        <translation>按此速度，约在 %1 寿命耗尽%2。</translation>
    </message>
    <message>
        <source>主机平均每天写入 %1 GB。</source>
        <translation>主机平均每天写入 %1 GB。</translation>
    </message>
    <message>
        <source>yyyy年M月</source>
        <translation>yyyy年M月</translation>
    </message>
</context>
<context>
    <name>MigrationWidget</name>
    <message>
        <source>系统迁移</source>
        <translation>系统迁移</translation>
    </message>
    <message>
        <source>迁移模式</source>
        <translation>迁移模式</translation>
    </message>
    <message>
        <source>全盘迁移</source>
        <translation>全盘迁移</translation>
    </message>
    <message>
        <source>源磁盘</source>
        <translation>源磁盘</translation>
    </message>
    <message>
        <source>目标磁盘</source>
        <translation>目标磁盘</translation>
    </message>
    <message>
        <source>开始迁移</source>
        <translation>开始迁移</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;迁移时目标磁盘将被格式化，请提前做好信息备份。（Linux：目标磁盘的分区不能处于挂载状态）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;迁移时目标磁盘将被格式化，请提前做好信息备份。（Linux：目标磁盘的分区不能处于挂载状态）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;如果您在迁移时遇到了问题，请点击右上角关于我们进行反馈&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;如果您在迁移时遇到了问题，请点击右上角关于我们进行反馈&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>已用时：</source>
        <translation>已用时：</translation>
    </message>
    <message>
        <source>00:00:00</source>
        <translation>00:00:00</translation>
    </message>
    <message>
        <source>物理磁盘%1 %2</source>
        <translation>物理磁盘%1 %2</translation>
    </message>
    <message>
        <source>停止迁移</source>
        <translation>停止迁移</translation>
    </message>
    <message>
        <source>源盘不是系统盘，不能进行系统迁移</source>
        <translation>源盘不是系统盘，不能进行系统迁移</translation>
    </message>
    <message>
        <source>源盘与目标盘不能相同</source>
        <translation>源盘与目标盘不能相同</translation>
    </message>
    <message>
        <source>系统盘不能作为目标盘</source>
        <translation>系统盘不能作为目标盘</translation>
    </message>
    <message>
        <source>获取系统盘分区失败</source>
        <translation>获取系统盘分区失败</translation>
    </message>
    <message>
        <source>获取源盘信息失败</source>
        <translation>获取源盘信息失败</translation>
    </message>
    <message>
        <source>目标盘容量不足以用来迁移</source>
        <translation>目标盘容量不足以用来迁移</translation>
    </message>
    <message>
        <source>目标盘的分区%1正在使用中（已挂载或被占用），请先卸载后再迁移</source>
        <translation>目标盘的分区%1正在使用中（已挂载或被占用），请先卸载后再迁移</translation>
    </message>
    <message>
        <source>目标盘正在使用中（已挂载或被占用），请先卸载后再迁移</source>
        <translation>目标盘正在使用中（已挂载或被占用），请先卸载后再迁移</translation>
    </message>
    <message>
        <source>源盘的分区表已损坏（分区相互重叠或位于分区表区域内），不能迁移</source>
        <translation>源盘的分区表已损坏（分区相互重叠或位于分区表区域内），不能迁移</translation>
    </message>
    <message>
        <source>源盘（物理磁盘%1）的分区超出了该盘的末尾，分区表已损坏，不能迁移</source>
        <translation>源盘（物理磁盘%1）的分区超出了该盘的末尾，分区表已损坏，不能迁移</translation>
    </message>
    <message>
        <source>源盘的扇区大小不是512字节，不能迁移</source>
        <translation>源盘的扇区大小不是512字节，不能迁移</translation>
    </message>
    <message>
        <source>目标盘的扇区大小不是512字节，不能迁移</source>
        <translation>目标盘的扇区大小不是512字节，不能迁移</translation>
    </message>
    <message>
        <source>无法打开目标盘，不能迁移</source>
        <translation>无法打开目标盘，不能迁移</translation>
    </message>
    <message>
        <source>源盘正被其他写入操作占用（擦除，或以其为目标的迁移），不能迁移</source>
        <translation>源盘正被其他写入操作占用（擦除，或以其为目标的迁移），不能迁移</translation>
    </message>
    <message>
        <source>迁移失败：复制期间源盘发生了变化（分区表改变或有扇区被写入），目标盘没有分区表</source>
        <translation>迁移失败：复制期间源盘发生了变化（分区表改变或有扇区被写入），目标盘没有分区表</translation>
    </message>
    <message>
        <source>迁移失败：源盘的文件系统无法冻结（%1），目标盘没有分区表</source>
        <translation>迁移失败：源盘的文件系统无法冻结（%1），目标盘没有分区表</translation>
    </message>
    <message>
        <source>剩余时间：</source>
        <translation>剩余时间：</translation>
    </message>
    <message>
        <source>复制后读回并校验</source>
        <translation>复制后读回并校验</translation>
    </message>
    <message>
        <source>正在估算…</source>
        <translation>正在估算…</translation>
    </message>
    <message>
        <source>校验已用时：</source>
        <translation>校验已用时：</translation>
    </message>
    <message>
        <source>源盘上有已挂载的可写文件系统（%1），系统正在使用它们。复制每个文件系统时将其冻结（期间对它的写入会等待），目标盘上的文件系统才能保持一致；实时复制则可能不一致。</source>
        <translation>源盘上有已挂载的可写文件系统（%1），系统正在使用它们。复制每个文件系统时将其冻结（期间对它的写入会等待），目标盘上的文件系统才能保持一致；实时复制则可能不一致。</translation>
    </message>
    <message>
        <source>冻结后复制</source>
        <translation>冻结后复制</translation>
    </message>
    <message>
        <source>实时复制</source>
        <translation>实时复制</translation>
    </message>
    <message>
        <source>迁移失败，请检查源磁盘</source>
        <translation>迁移失败，请检查源磁盘</translation>
    </message>
    <message>
        <source>迁移失败，请检查目标磁盘</source>
        <translation>迁移失败，请检查目标磁盘</translation>
    </message>
    <message>
        <source>迁移失败：校验时目标盘第%1扇区与源盘不一致，请检查目标磁盘</source>
        <translation>迁移失败：校验时目标盘第%1扇区与源盘不一致，请检查目标磁盘</translation>
    </message>
    <message>
        <source>迁移成功,请重新插拔该盘</source>
        <translation>迁移成功,请重新插拔该盘</translation>
    </message>
    <message>
        <source>%1（%2，不能作为目标盘）</source>
        <translation>%1（%2，不能作为目标盘）</translation>
    </message>
    <message>
        <source>正在停止…</source>
        <translation>正在停止…</translation>
    </message>
    <message>
        <source>源盘</source>
        <translation>源盘</translation>
    </message>
    <message>
        <source>系统盘</source>
        <translation>系统盘</translation>
    </message>
    <message>
        <source>目标盘在确认期间发生了变化，未写入任何数据，请重新选择</source>
        <translation>目标盘在确认期间发生了变化，未写入任何数据，请重新选择</translation>
    </message>
    <message>
        <source>确定要迁移到%1？目标盘上的所有数据将被销毁，且无法恢复</source>
        <translation>确定要迁移到%1？目标盘上的所有数据将被销毁，且无法恢复</translation>
    </message>
    <message>
        <source>迁移已停止。目标盘上只有部分复制的数据，没有可用的分区表，请重新迁移后再使用</source>
        <translation>迁移已停止。目标盘上只有部分复制的数据，没有可用的分区表，请重新迁移后再使用</translation>
    </message>
    <message>
        <source>迁移已停止，目标盘未被写入</source>
        <translation>迁移已停止，目标盘未被写入</translation>
    </message>
    <message>
        <source>迁移到磁盘%1</source>
        <translation>迁移到磁盘%1</translation>
    </message>
    <message>
        <source>正在检查…</source>
        <translation>正在检查…</translation>
    </message>
    <message>
        <source>迁移失败：复制后目标盘上的文件系统检查未通过：%1</source>
        <translation>迁移失败：复制后目标盘上的文件系统检查未通过：%1</translation>
    </message>
    <message>
        <source>分区%1（%2）：正常</source>
        <translation>分区%1（%2）：正常</translation>
    </message>
    <message>
        <source>分区%1（%2）：不正常（%3）</source>
        <translation>分区%1（%2）：不正常（%3）</translation>
    </message>
    <message>
        <source>分区%1（%2）已逐扇区复制（%3）</source>
        <translation>分区%1（%2）已逐扇区复制（%3）</translation>
    </message>
</context>
<context>
    <name>PerformanceTestWidget</name>
    <message>
        <source>性能测试</source>
        <translation>性能测试</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;检测驱动器的性能。为保证检测结果的准确性，过程中建议不要进行其他操作&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;检测驱动器的性能。为保证检测结果的准确性，过程中建议不要进行其他操作&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>已用时：00：00：00</source>
        <translation>已用时：00：00：00</translation>
    </message>
    <message>
        <source>开始测试</source>
        <translation>开始测试</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>停止测试</source>
        <translation>停止测试</translation>
    </message>
    <message>
        <source>已用时:00:00:00</source>
        <translation>已用时:00:00:00</translation>
    </message>
    <message>
        <source>已用时:%1:%2:%3</source>
        <translation>已用时:%1:%2:%3</translation>
    </message>
    <message>
        <source>%1（可用%2 GiB）</source>
        <translation>%1（可用%2 GiB）</translation>
    </message>
    <message>
        <source>性能测试失败：%1</source>
        <translation>性能测试失败：%1</translation>
    </message>
    <message>
        <source>无法在分区%1上创建测试文件或完成测试</source>
        <translation>无法在分区%1上创建测试文件或完成测试</translation>
    </message>
    <message>
        <source>测试磁盘：%1</source>
        <translation>测试磁盘：%1</translation>
    </message>
    <message>
        <source>物理磁盘%1 %2</source>
        <translation>物理磁盘%1 %2</translation>
    </message>
    <message>
        <source>，</source>
        <translation>，</translation>
    </message>
    <message>
        <source>%1 MB/s，已写入 %2 / %3</source>
        <translation>%1 MB/s，已写入 %2 / %3</translation>
    </message>
    <message>
        <source>%1次</source>
        <translation>%1次</translation>
    </message>
    <message>
        <source>%1，每项测试%2次</source>
        <translation>%1，每项测试%2次</translation>
    </message>
    <message>
        <source>CSV文件 (*.csv)</source>
        <translation>CSV文件 (*.csv)</translation>
    </message>
    <message>
        <source>NVMe</source>
        <translation>NVMe</translation>
    </message>
    <message>
        <source>PNG图片 (*.png)</source>
        <translation>PNG图片 (*.png)</translation>
    </message>
    <message>
        <source>上次 %1</source>
        <translation>上次 %1</translation>
    </message>
    <message>
        <source>上次测试：%1</source>
        <translation>上次测试：%1</translation>
    </message>
    <message>
        <source>保存CSV</source>
        <translation>保存CSV</translation>
    </message>
    <message>
        <source>保存为CSV</source>
        <translation>保存为CSV</translation>
    </message>
    <message>
        <source>保存为图片</source>
        <translation>保存为图片</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>保存图片</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>写入</translation>
    </message>
    <message>
        <source>写入速度在第%1秒从%2降至%3（缓存约%4 GiB）</source>
        <translation>写入速度在第%1秒从%2降至%3（缓存约%4 GiB）</translation>
    </message>
    <message>
        <source>写入速度没有下降</source>
        <translation>写入速度没有下降</translation>
    </message>
    <message>
        <source>可用空间的1/4</source>
        <translation>可用空间的1/4</translation>
    </message>
    <message>
        <source>块 %1 · 队列深度 %2 · 线程 %3</source>
        <translation>块 %1 · 队列深度 %2 · 线程 %3</translation>
    </message>
    <message>
        <source>复制文本</source>
        <translation>复制文本</translation>
    </message>
    <message>
        <source>实际使用 (Q1T1)</source>
        <translation>实际使用 (Q1T1)</translation>
    </message>
    <message>
        <source>峰值性能</source>
        <translation>峰值性能</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>持续写入</source>
        <translation>持续写入</translation>
    </message>
    <message>
        <source>持续写入失败：%1</source>
        <translation>持续写入失败：%1</translation>
    </message>
    <message>
        <source>无法保存 %1</source>
        <translation>无法保存 %1</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>标准</translation>
    </message>
    <message>
        <source>正在写入……</source>
        <translation>正在写入……</translation>
    </message>
    <message>
        <source>测试中……</source>
        <translation>测试中……</translation>
    </message>
    <message>
        <source>测试文件位于 %1，已删除</source>
        <translation>测试文件位于 %1，已删除</translation>
    </message>
    <message>
        <source>测试文件：%1</source>
        <translation>测试文件：%1</translation>
    </message>
    <message>
        <source>测试文件：%1，位于 %2；每项测试%3次，取最佳</source>
        <translation>测试文件：%1，位于 %2；每项测试%3次，取最佳</translation>
    </message>
    <message>
        <source>混合 %1/%2</source>
        <translation>混合 %1/%2</translation>
    </message>
    <message>
        <source>混合 70/30</source>
        <translation>混合 70/30</translation>
    </message>
    <message>
        <source>物理磁盘%1上没有可用空间大于%2的已挂载分区（已检查：%3）</source>
        <translation>物理磁盘%1上没有可用空间大于%2的已挂载分区（已检查：%3）</translation>
    </message>
    <message>
        <source>物理磁盘%1上没有已挂载的分区。测试需要一个可用空间大于%2的已挂载分区</source>
        <translation>物理磁盘%1上没有已挂载的分区。测试需要一个可用空间大于%2的已挂载分区</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>秒</translation>
    </message>
    <message>
        <source>第%1/%2次</source>
        <translation>第%1/%2次</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>读取</translation>
    </message>
    <message>
        <source>顺序写入，写完即删除</source>
        <translation>顺序写入，写完即删除</translation>
    </message>
    <message>
        <source>（模拟的实验室驱动器：结果为模拟值）</source>
        <translation>（模拟的实验室驱动器：结果为模拟值）</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>硬盘卷总计（%1，%2个分区）</source>
        <translation>硬盘卷总计（%1，%2个分区）</translation>
    </message>
    <message>
        <source>%1盘</source>
        <translation>%1盘</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>系统信息</source>
        <translation>系统信息</translation>
    </message>
    <message>
        <source>S.M.A.R.T信息</source>
        <translation>S.M.A.R.T信息</translation>
    </message>
    <message>
        <source>性能测试</source>
        <translation>性能测试</translation>
    </message>
    <message>
        <source>安全擦除</source>
        <translation>安全擦除</translation>
    </message>
    <message>
        <source>系统迁移</source>
        <translation>系统迁移</translation>
    </message>
    <message>
        <source>更多工具</source>
        <translation>更多工具</translation>
    </message>
    <message>
        <source>更新升级</source>
        <translation>更新升级</translation>
    </message>
    <message>
        <source>磁盘概况</source>
        <translation>磁盘概况</translation>
    </message>
</context>
<context>
    <name>SelfTest</name>
    <message>
        <source>简短</source>
        <translation>简短</translation>
    </message>
    <message>
        <source>扩展</source>
        <translation>扩展</translation>
    </message>
    <message>
        <source>传输</source>
        <translation>传输</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>%1自检已开始，预计需要 %2 分钟</source>
        <translation>%1自检已开始，预计需要 %2 分钟</translation>
    </message>
    <message>
        <source>正在运行的自检已中止</source>
        <translation>正在运行的自检已中止</translation>
    </message>
    <message>
        <source>没有正在运行的自检</source>
        <translation>没有正在运行的自检</translation>
    </message>
    <message>
        <source>磁盘不提供%1自检</source>
        <translation>磁盘不提供%1自检</translation>
    </message>
    <message>
        <source>磁盘不提供自检</source>
        <translation>磁盘不提供自检</translation>
    </message>
    <message>
        <source>已有自检正在运行（%1，已完成 %2%）</source>
        <translation>已有自检正在运行（%1，已完成 %2%）</translation>
    </message>
    <message>
        <source>USB 桥接芯片不向磁盘转发自检命令</source>
        <translation>USB 桥接芯片不向磁盘转发自检命令</translation>
    </message>
    <message>
        <source>此总线上无法运行自检</source>
        <translation>此总线上无法运行自检</translation>
    </message>
    <message>
        <source>无法打开磁盘</source>
        <translation>无法打开磁盘</translation>
    </message>
    <message>
        <source>无法读取自检状态（状态 %2）</source>
        <translation>无法读取自检状态（状态 %2）</translation>
    </message>
    <message>
        <source>磁盘拒绝了自检命令（状态 %2）</source>
        <translation>磁盘拒绝了自检命令（状态 %2）</translation>
    </message>
    <message>
        <source>通过</source>
        <translation>通过</translation>
    </message>
    <message>
        <source>失败，出错 LBA %2</source>
        <translation>失败，出错 LBA %2</translation>
    </message>
    <message>
        <source>失败，出错段 %2</source>
        <translation>失败，出错段 %2</translation>
    </message>
    <message>
        <source>失败（结果代码 %2）</source>
        <translation>失败（结果代码 %2）</translation>
    </message>
    <message>
        <source>已中止</source>
        <translation>已中止</translation>
    </message>
    <message>
        <source>被复位中断</source>
        <translation>被复位中断</translation>
    </message>
    <message>
        <source>%1自检正在运行，已完成 %2%</source>
        <translation>%1自检正在运行，已完成 %2%</translation>
    </message>
    <message>
        <source>%1自检正在运行，已完成 %2%，约剩 %3 秒</source>
        <translation>%1自检正在运行，已完成 %2%，约剩 %3 秒</translation>
    </message>
</context>
<context>
    <name>SelfTestPanel</name>
    <message>
        <source>自检</source>
        <translation>自检</translation>
    </message>
    <message>
        <source>开始自检</source>
        <translation>开始自检</translation>
    </message>
    <message>
        <source>中止自检</source>
        <translation>中止自检</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>测试</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>通电时间（小时）</source>
        <translation>通电时间（小时）</translation>
    </message>
    <message>
        <source>出错 LBA</source>
        <translation>出错 LBA</translation>
    </message>
    <message>
        <source>%1（约 %2 分钟）</source>
        <translation>%1（约 %2 分钟）</translation>
    </message>
</context>
<context>
    <name>aboutUsWidget</name>
    <message>
        <source>当前版本</source>
        <translation>当前版本</translation>
    </message>
    <message>
        <source>本软件按现状提供，不作任何明示或暗示的保证。因使用本软件造成的数据丢失或其他损失，开发者不承担责任。操作前请备份重要数据。</source>
        <translation>本软件按现状提供，不作任何明示或暗示的保证。因使用本软件造成的数据丢失或其他损失，开发者不承担责任。操作前请备份重要数据。</translation>
    </message>
    <message>
        <source>任何建议可以反馈到</source>
        <translation>任何建议可以反馈到</translation>
    </message>
</context>
<context>
    <name>diskInfoWidget</name>
    <message>
        <source>S.M.A.R.T.功能</source>
        <translation>S.M.A.R.T.功能</translation>
    </message>
    <message>
        <source>NCQ功能</source>
        <translation>NCQ功能</translation>
    </message>
    <message>
        <source>Dev Sleep功能</source>
        <translation>Dev Sleep功能</translation>
    </message>
    <message>
        <source>HIPM功能</source>
        <translation>HIPM功能</translation>
    </message>
    <message>
        <source>DIPM功能</source>
        <translation>DIPM功能</translation>
    </message>
    <message>
        <source>Trim功能</source>
        <translation>Trim功能</translation>
    </message>
    <message>
        <source>WWN功能</source>
        <translation>WWN功能</translation>
    </message>
    <message>
        <source>AES功能</source>
        <translation>AES功能</translation>
    </message>
    <message>
        <source>SM4功能</source>
        <translation>SM4功能</translation>
    </message>
    <message>
        <source>Opal功能</source>
        <translation>Opal功能</translation>
    </message>
    <message>
        <source>PLD功能</source>
        <translation>PLD功能</translation>
    </message>
    <message>
        <source>PLP功能</source>
        <translation>PLP功能</translation>
    </message>
    <message>
        <source>Unknow</source>
        <translation>Unknow</translation>
    </message>
    <message>
        <source>支持功能</source>
        <translation>支持功能</translation>
    </message>
    <message>
        <source>型号（MN）</source>
        <translation>型号（MN）</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation>固件版本</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>温度</translation>
    </message>
    <message>
        <source>接口</source>
        <translation>接口</translation>
    </message>
    <message>
        <source>WWN</source>
        <translation>WWN</translation>
    </message>
    <message>
        <source>磁盘卷总计</source>
        <translation>磁盘卷总计</translation>
    </message>
    <message>
        <source>物理磁盘%1 %2</source>
        <translation>物理磁盘%1 %2</translation>
    </message>
    <message>
        <source>剩余寿命</source>
        <translation>剩余寿命</translation>
    </message>
    <message>
        <source>介质已变为只读</source>
        <translation>介质已变为只读</translation>
    </message>
    <message>
        <source>可靠性下降（介质或内部错误）</source>
        <translation>可靠性下降（介质或内部错误）</translation>
    </message>
    <message>
        <source>备用空间低于阈值（%1%，阈值 %2%）</source>
        <translation>备用空间低于阈值（%1%，阈值 %2%）</translation>
    </message>
    <message>
        <source>易失性存储备份失败</source>
        <translation>易失性存储备份失败</translation>
    </message>
    <message>
        <source>温度超出磁盘的限制</source>
        <translation>温度超出磁盘的限制</translation>
    </message>
    <message>
        <source>剩余寿命 %1%，低于 %2%</source>
        <translation>剩余寿命 %1%，低于 %2%</translation>
    </message>
    <message>
        <source>介质和数据完整性错误：%1</source>
        <translation>介质和数据完整性错误：%1</translation>
    </message>
    <message>
        <source>重新分配的扇区：%1</source>
        <translation>重新分配的扇区：%1</translation>
    </message>
    <message>
        <source>温度 %1℃，高于警告阈值 %2℃</source>
        <translation>温度 %1℃，高于警告阈值 %2℃</translation>
    </message>
    <message>
        <source>磁盘没有响应</source>
        <translation>磁盘没有响应</translation>
    </message>
    <message>
        <source>USB 桥接芯片没有应答任何探测</source>
        <translation>USB 桥接芯片没有应答任何探测</translation>
    </message>
    <message>
        <source>无法读取 S.M.A.R.T. 数据</source>
        <translation>无法读取 S.M.A.R.T. 数据</translation>
    </message>
    <message>
        <source>S.M.A.R.T. 数据无法评级</source>
        <translation>S.M.A.R.T. 数据无法评级</translation>
    </message>
    <message>
        <source>正在读取…</source>
        <translation>正在读取…</translation>
    </message>
    <message>
        <source>高于警告阈值 %1℃</source>
        <translation>高于警告阈值 %1℃</translation>
    </message>
    <message>
        <source>磁盘自检结论为失败：有属性超出阈值</source>
        <translation>磁盘自检结论为失败：有属性超出阈值</translation>
    </message>
    <message>
        <source>持久内存区域已变为只读</source>
        <translation>持久内存区域已变为只读</translation>
    </message>
    <message>
        <source>属性 %1 已达到阈值（当前值 %2，阈值 %3）</source>
        <translation>属性 %1 已达到阈值（当前值 %2，阈值 %3）</translation>
    </message>
    <message>
        <source>等待重新映射的扇区：%1</source>
        <translation>等待重新映射的扇区：%1</translation>
    </message>
    <message>
        <source>离线扫描无法校正的扇区：%1</source>
        <translation>离线扫描无法校正的扇区：%1</translation>
    </message>
    <message>
        <source>报告的无法校正错误：%1</source>
        <translation>报告的无法校正错误：%1</translation>
    </message>
    <message>
        <source>命令超时：%1</source>
        <translation>命令超时：%1</translation>
    </message>
    <message>
        <source>额定寿命已用完（已用 %1%）</source>
        <translation>额定寿命已用完（已用 %1%）</translation>
    </message>
    <message>
        <source>属性 %1 已达到阈值，仅供参考（当前值 %2，阈值 %3）</source>
        <translation>属性 %1 已达到阈值，仅供参考（当前值 %2，阈值 %3）</translation>
    </message>
    <message>
        <source>磁盘的错误日志记录了 %1 个错误</source>
        <translation>磁盘的错误日志记录了 %1 个错误</translation>
    </message>
    <message>
        <source>磁盘未报告寿命，按其余数据评级</source>
        <translation>磁盘未报告寿命，按其余数据评级</translation>
    </message>
    <message>
        <source>剩余寿命来自 NVMe 已用百分比</source>
        <translation>剩余寿命来自 NVMe 已用百分比</translation>
    </message>
    <message>
        <source>剩余寿命来自设备统计的已用耐久百分比</source>
        <translation>剩余寿命来自设备统计的已用耐久百分比</translation>
    </message>
    <message>
        <source>剩余寿命来自厂商的 S.M.A.R.T. 属性</source>
        <translation>剩余寿命来自厂商的 S.M.A.R.T. 属性</translation>
    </message>
    <message>
        <source>剩余寿命来自磁盘数据库的磨损属性</source>
        <translation>剩余寿命来自磁盘数据库的磨损属性</translation>
    </message>
    <message>
        <source>寿命未知</source>
        <translation>寿命未知</translation>
    </message>
    <message>
        <source>磁盘自检结论：通过</source>
        <translation>磁盘自检结论：通过</translation>
    </message>
    <message>
        <source>磁盘自检结论：失败</source>
        <translation>磁盘自检结论：失败</translation>
    </message>
    <message>
        <source>磁盘自检结论：未报告</source>
        <translation>磁盘自检结论：未报告</translation>
    </message>
    <message>
        <source>最近一次自检失败，出错 LBA %1</source>
        <translation>最近一次自检失败，出错 LBA %1</translation>
    </message>
    <message>
        <source>最近一次自检失败</source>
        <translation>最近一次自检失败</translation>
    </message>
    <message>
        <source>历史与预测</source>
        <translation>历史与预测</translation>
    </message>
</context>
<context>
    <name>historyWidget</name>
    <message>
        <source>磁盘历史</source>
        <translation>磁盘历史</translation>
    </message>
    <message>
        <source>范围</source>
        <translation>范围</translation>
    </message>
    <message>
        <source>一周</source>
        <translation>一周</translation>
    </message>
    <message>
        <source>一个月</source>
        <translation>一个月</translation>
    </message>
    <message>
        <source>一年</source>
        <translation>一年</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>剩余寿命</source>
        <translation>剩余寿命</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>温度</translation>
    </message>
    <message>
        <source>主机写入量</source>
        <translation>主机写入量</translation>
    </message>
    <message>
        <source>事件</source>
        <translation>事件</translation>
    </message>
    <message>
        <source>接受此值</source>
        <translation>接受此值</translation>
    </message>
    <message>
        <source>在该数值再次增长之前不再通知</source>
        <translation>在该数值再次增长之前不再通知</translation>
    </message>
    <message>
        <source>登录时在托盘中启动，磁盘变差时通知我</source>
        <translation>登录时在托盘中启动，磁盘变差时通知我</translation>
    </message>
    <message>
        <source>无法更改登录时启动：%1</source>
        <translation>无法更改登录时启动：%1</translation>
    </message>
    <message>
        <source>没有可显示历史的磁盘</source>
        <translation>没有可显示历史的磁盘</translation>
    </message>
    <message>
        <source>物理磁盘%1（%2）</source>
        <translation>物理磁盘%1（%2）</translation>
    </message>
    <message>
        <source>剩余寿命（%）</source>
        <translation>剩余寿命（%）</translation>
    </message>
    <message>
        <source>温度（℃）</source>
        <translation>温度（℃）</translation>
    </message>
    <message>
        <source>主机写入（TB）</source>
        <translation>主机写入（TB）</translation>
    </message>
    <message>
        <source>新错误</source>
        <translation>新错误</translation>
    </message>
    <message>
        <source>评级变化</source>
        <translation>评级变化</translation>
    </message>
    <message>
        <source>自检</source>
        <translation>自检</translation>
    </message>
    <message>
        <source>（已接受）</source>
        <translation>（已接受）</translation>
    </message>
</context>
<context>
    <name>mainDiskSelectBar</name>
    <message>
        <source>刷新</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>物理磁盘%1 %2</source>
        <translation>物理磁盘%1 %2</translation>
    </message>
</context>
<context>
    <name>mainTitleBar</name>
    <message>
        <source>帮助文档</source>
        <translation>帮助文档</translation>
    </message>
    <message>
        <source>关于我们</source>
        <translation>关于我们</translation>
    </message>
    <message>
        <source>找不到帮助文档：%1</source>
        <translation>找不到帮助文档：%1</translation>
    </message>
    <message>
        <source>没有可以打开PDF文档的程序。请安装PDF阅读器（例如 evince 或 okular），或直接打开：%1</source>
        <translation>没有可以打开PDF文档的程序。请安装PDF阅读器（例如 evince 或 okular），或直接打开：%1</translation>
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
        <translation>虚拟实验室（模拟磁盘）：%1</translation>
    </message>
    <message>
        <source>虚拟实验室 · 模拟磁盘</source>
        <translation>虚拟实验室 · 模拟磁盘</translation>
    </message>
    <message>
        <source>有其他任务正在进行中，当前窗口无法关闭</source>
        <translation>有其他任务正在进行中，当前窗口无法关闭</translation>
    </message>
    <message>
        <source>最小化到系统托盘？</source>
        <translation>最小化到系统托盘？</translation>
    </message>
    <message>
        <source>没有可用的系统托盘。退出程序？</source>
        <translation>没有可用的系统托盘。退出程序？</translation>
    </message>
    <message>
        <source>已最小化到系统托盘</source>
        <translation>已最小化到系统托盘</translation>
    </message>
    <message>
        <source>物理磁盘%1（%2）</source>
        <translation>物理磁盘%1（%2）</translation>
    </message>
    <message>
        <source>Tarnwell：%1</source>
        <translation>Tarnwell：%1</translation>
    </message>
</context>
<context>
    <name>moreToolsWidget</name>
    <message>
        <source>更多工具</source>
        <translation>更多工具</translation>
    </message>
    <message>
        <source>第三方工具</source>
        <translation>第三方工具</translation>
    </message>
    <message>
        <source>硬盘信息读取工具</source>
        <translation>硬盘信息读取工具</translation>
    </message>
    <message>
        <source>硬盘分区工具</source>
        <translation>硬盘分区工具</translation>
    </message>
    <message>
        <source>硬盘性能测试工具</source>
        <translation>硬盘性能测试工具</translation>
    </message>
    <message>
        <source>硬盘坏道测试工具</source>
        <translation>硬盘坏道测试工具</translation>
    </message>
    <message>
        <source>以上工具均可从Debian软件源安装：</source>
        <translation>以上工具均可从Debian软件源安装：</translation>
    </message>
</context>
<context>
    <name>myWidget</name>
    <message>
        <source>当前有其他任务正在进行，无法进行本次操作</source>
        <translation>当前有其他任务正在进行，无法进行本次操作</translation>
    </message>
</context>
<context>
    <name>noDiskWidget</name>
    <message>
        <source>未检测到SSD</source>
        <translation>未检测到SSD</translation>
    </message>
    <message>
        <source>请插入SSD或重新通电再试</source>
        <translation>请插入SSD或重新通电再试</translation>
    </message>
    <message>
        <source>有%1个磁盘因权限不足无法打开。请以管理员身份启动 Tarnwell：在菜单中选择“Tarnwell（管理员）”，或在终端中运行 tarnwell-pkexec（或用 sudo 启动）。</source>
        <translation>有%1个磁盘因权限不足无法打开。请以管理员身份启动 Tarnwell：在菜单中选择“Tarnwell（管理员）”，或在终端中运行 tarnwell-pkexec（或用 sudo 启动）。</translation>
    </message>
    <message>
        <source>正在读取磁盘…</source>
        <translation>正在读取磁盘…</translation>
    </message>
</context>
<context>
    <name>secureEraseWidget</name>
    <message>
        <source>安全擦除</source>
        <translation>安全擦除</translation>
    </message>
    <message>
        <source>单击【安全擦除】按钮，将永久删除该SSD的所有数据，大约需要10秒</source>
        <translation>单击【安全擦除】按钮，将永久删除该SSD的所有数据，大约需要10秒</translation>
    </message>
    <message>
        <source>正在擦除数据…</source>
        <translation>正在擦除数据…</translation>
    </message>
    <message>
        <source>擦除成功</source>
        <translation>擦除成功</translation>
    </message>
    <message>
        <source>擦除失败</source>
        <translation>擦除失败</translation>
    </message>
    <message>
        <source>所选磁盘在确认期间发生了变化，未进行擦除，请重新确认</source>
        <translation>所选磁盘在确认期间发生了变化，未进行擦除，请重新确认</translation>
    </message>
    <message>
        <source>确定要对%1进行【安全擦除】？该SSD上的所有数据将被删除</source>
        <translation>确定要对%1进行【安全擦除】？该SSD上的所有数据将被删除</translation>
    </message>
    <message>
        <source>；擦除将作用于该控制器的所有命名空间，其上的数据也将被删除</source>
        <translation>；擦除将作用于该控制器的所有命名空间，其上的数据也将被删除</translation>
    </message>
    <message>
        <source>擦除磁盘%1</source>
        <translation>擦除磁盘%1</translation>
    </message>
</context>
<context>
    <name>smartWidget</name>
    <message>
        <source>S.M.A.R.T.信息</source>
        <translation>S.M.A.R.T.信息</translation>
    </message>
    <message>
        <source>复制到剪切板</source>
        <translation>复制到剪切板</translation>
    </message>
    <message>
        <source>    导出</source>
        <translation>    导出</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>描述</translation>
    </message>
    <message>
        <source>FlagL</source>
        <translation>标志(低)</translation>
    </message>
    <message>
        <source>FlagH</source>
        <translation>标志(高)</translation>
    </message>
    <message>
        <source>Attribute</source>
        <translation>当前值</translation>
    </message>
    <message>
        <source>Worst</source>
        <translation>最差值</translation>
    </message>
    <message>
        <source>Raw Attribute Data</source>
        <translation>原始数据</translation>
    </message>
    <message>
        <source>RawValue</source>
        <translation>原始值</translation>
    </message>
    <message>
        <source>数值</source>
        <translation>数值</translation>
    </message>
    <message>
        <source>阈值</source>
        <translation>阈值</translation>
    </message>
    <message>
        <source>Excel 文件(*.xlsx *.xls)</source>
        <translation>Excel 文件(*.xlsx *.xls)</translation>
    </message>
    <message>
        <source>%1 已存在，是否替换？</source>
        <translation>%1 已存在，是否替换？</translation>
    </message>
    <message>
        <source>导出失败：无法写入 %1</source>
        <translation>导出失败：无法写入 %1</translation>
    </message>
    <message>
        <source>已导出到：%1</source>
        <translation>已导出到：%1</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>型号</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation>固件版本</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>严重警告</source>
        <translation>严重警告</translation>
    </message>
    <message>
        <source>磁盘报告的严重问题，每一位代表一种；0 表示没有</source>
        <translation>磁盘报告的严重问题，每一位代表一种；0 表示没有</translation>
    </message>
    <message>
        <source>综合温度</source>
        <translation>综合温度</translation>
    </message>
    <message>
        <source>磁盘整体的温度</source>
        <translation>磁盘整体的温度</translation>
    </message>
    <message>
        <source>可用备用空间</source>
        <translation>可用备用空间</translation>
    </message>
    <message>
        <source>剩余的备用块占比，用于替换损坏的块</source>
        <translation>剩余的备用块占比，用于替换损坏的块</translation>
    </message>
    <message>
        <source>可用备用空间阈值</source>
        <translation>可用备用空间阈值</translation>
    </message>
    <message>
        <source>可用备用空间低于此值时磁盘发出警告</source>
        <translation>可用备用空间低于此值时磁盘发出警告</translation>
    </message>
    <message>
        <source>已用寿命百分比</source>
        <translation>已用寿命百分比</translation>
    </message>
    <message>
        <source>已用掉的额定寿命，可超过 100</source>
        <translation>已用掉的额定寿命，可超过 100</translation>
    </message>
    <message>
        <source>耐久组严重警告汇总</source>
        <translation>耐久组严重警告汇总</translation>
    </message>
    <message>
        <source>读取的数据单元</source>
        <translation>读取的数据单元</translation>
    </message>
    <message>
        <source>主机读取的数据量</source>
        <translation>主机读取的数据量</translation>
    </message>
    <message>
        <source>写入的数据单元</source>
        <translation>写入的数据单元</translation>
    </message>
    <message>
        <source>主机写入的数据量</source>
        <translation>主机写入的数据量</translation>
    </message>
    <message>
        <source>主机读取命令数</source>
        <translation>主机读取命令数</translation>
    </message>
    <message>
        <source>主机写入命令数</source>
        <translation>主机写入命令数</translation>
    </message>
    <message>
        <source>控制器忙碌时间</source>
        <translation>控制器忙碌时间</translation>
    </message>
    <message>
        <source>控制器处理命令的时间（分钟）</source>
        <translation>控制器处理命令的时间（分钟）</translation>
    </message>
    <message>
        <source>通电次数</source>
        <translation>通电次数</translation>
    </message>
    <message>
        <source>磁盘通电的次数</source>
        <translation>磁盘通电的次数</translation>
    </message>
    <message>
        <source>通电时间</source>
        <translation>通电时间</translation>
    </message>
    <message>
        <source>磁盘通电的总时间（小时）</source>
        <translation>磁盘通电的总时间（小时）</translation>
    </message>
    <message>
        <source>不安全关机次数</source>
        <translation>不安全关机次数</translation>
    </message>
    <message>
        <source>未正常通知磁盘就断电的次数</source>
        <translation>未正常通知磁盘就断电的次数</translation>
    </message>
    <message>
        <source>介质和数据完整性错误</source>
        <translation>介质和数据完整性错误</translation>
    </message>
    <message>
        <source>无法恢复的数据错误；不为 0 时应备份数据</source>
        <translation>无法恢复的数据错误；不为 0 时应备份数据</translation>
    </message>
    <message>
        <source>错误信息日志条目数</source>
        <translation>错误信息日志条目数</translation>
    </message>
    <message>
        <source>磁盘错误日志中记录的条目总数</source>
        <translation>磁盘错误日志中记录的条目总数</translation>
    </message>
    <message>
        <source>超过警告温度的时间</source>
        <translation>超过警告温度的时间</translation>
    </message>
    <message>
        <source>温度高于警告阈值的时间（分钟）</source>
        <translation>温度高于警告阈值的时间（分钟）</translation>
    </message>
    <message>
        <source>超过临界温度的时间</source>
        <translation>超过临界温度的时间</translation>
    </message>
    <message>
        <source>温度高于临界阈值的时间（分钟）</source>
        <translation>温度高于临界阈值的时间（分钟）</translation>
    </message>
    <message>
        <source>温控降速 1 次数</source>
        <translation>温控降速 1 次数</translation>
    </message>
    <message>
        <source>温控降速 2 次数</source>
        <translation>温控降速 2 次数</translation>
    </message>
    <message>
        <source>温控降速 1 总时间</source>
        <translation>温控降速 1 总时间</translation>
    </message>
    <message>
        <source>温控降速 2 总时间</source>
        <translation>温控降速 2 总时间</translation>
    </message>
    <message>
        <source>读取时出现的底层错误率，含义因厂商而异</source>
        <translation>读取时出现的底层错误率，含义因厂商而异</translation>
    </message>
    <message>
        <source>已重新分配的扇区数；增长说明介质正在损坏</source>
        <translation>已重新分配的扇区数；增长说明介质正在损坏</translation>
    </message>
    <message>
        <source>磁盘通电的总时间</source>
        <translation>磁盘通电的总时间</translation>
    </message>
    <message>
        <source>闪存的磨损均衡（擦写）程度</source>
        <translation>闪存的磨损均衡（擦写）程度</translation>
    </message>
    <message>
        <source>纠错也无法恢复的错误数</source>
        <translation>纠错也无法恢复的错误数</translation>
    </message>
    <message>
        <source>命令超时的次数，常与连接或供电有关</source>
        <translation>命令超时的次数，常与连接或供电有关</translation>
    </message>
    <message>
        <source>磁盘的温度</source>
        <translation>磁盘的温度</translation>
    </message>
    <message>
        <source>等待重新映射的不稳定扇区数</source>
        <translation>等待重新映射的不稳定扇区数</translation>
    </message>
    <message>
        <source>离线扫描发现的无法校正的扇区数</source>
        <translation>离线扫描发现的无法校正的扇区数</translation>
    </message>
    <message>
        <source>接口传输的校验错误，常与数据线有关</source>
        <translation>接口传输的校验错误，常与数据线有关</translation>
    </message>
    <message>
        <source>厂商定义的寿命或温度指示</source>
        <translation>厂商定义的寿命或温度指示</translation>
    </message>
    <message>
        <source>厂商定义的介质磨损或闪存写入量</source>
        <translation>厂商定义的介质磨损或闪存写入量</translation>
    </message>
    <message>
        <source>主机写入的总量</source>
        <translation>主机写入的总量</translation>
    </message>
    <message>
        <source>主机读取的总量</source>
        <translation>主机读取的总量</translation>
    </message>
    <message>
        <source>设备统计</source>
        <translation>设备统计</translation>
    </message>
    <message>
        <source>错误日志</source>
        <translation>错误日志</translation>
    </message>
    <message>
        <source>原始值</source>
        <translation>原始值</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>已达阈值</source>
        <translation>已达阈值</translation>
    </message>
    <message>
        <source>预失效属性的当前值已达到或低于阈值：磁盘可能即将失效</source>
        <translation>预失效属性的当前值已达到或低于阈值：磁盘可能即将失效</translation>
    </message>
    <message>
        <source>参考属性的当前值已达到或低于阈值</source>
        <translation>参考属性的当前值已达到或低于阈值</translation>
    </message>
    <message>
        <source>温度传感器 %1</source>
        <translation>温度传感器 %1</translation>
    </message>
    <message>
        <source>该传感器的温度；磁盘没有此传感器时为空</source>
        <translation>该传感器的温度；磁盘没有此传感器时为空</translation>
    </message>
    <message>
        <source>此磁盘不提供</source>
        <translation>此磁盘不提供</translation>
    </message>
    <message>
        <source>%1 个扇区（%2）</source>
        <translation>%1 个扇区（%2）</translation>
    </message>
    <message>
        <source>通电时间：%1 小时</source>
        <translation>通电时间：%1 小时</translation>
    </message>
    <message>
        <source>写入：%1</source>
        <translation>写入：%1</translation>
    </message>
    <message>
        <source>读取：%1</source>
        <translation>读取：%1</translation>
    </message>
    <message>
        <source>报告的无法校正错误：%1</source>
        <translation>报告的无法校正错误：%1</translation>
    </message>
    <message>
        <source>当前温度：%1℃</source>
        <translation>当前温度：%1℃</translation>
    </message>
    <message>
        <source>已用耐久百分比：%1%</source>
        <translation>已用耐久百分比：%1%</translation>
    </message>
    <message>
        <source>磁盘没有给出已知的统计项</source>
        <translation>磁盘没有给出已知的统计项</translation>
    </message>
    <message>
        <source>没有记录的错误</source>
        <translation>没有记录的错误</translation>
    </message>
    <message>
        <source>最新的 %1 条记录</source>
        <translation>最新的 %1 条记录</translation>
    </message>
    <message>
        <source>共记录 %1 个错误，最新的 %2 条如下</source>
        <translation>共记录 %1 个错误，最新的 %2 条如下</translation>
    </message>
    <message>
        <source>错误计数</source>
        <translation>错误计数</translation>
    </message>
    <message>
        <source>队列</source>
        <translation>队列</translation>
    </message>
    <message>
        <source>命令 ID</source>
        <translation>命令 ID</translation>
    </message>
    <message>
        <source>LBA</source>
        <translation>LBA</translation>
    </message>
    <message>
        <source>通电时间（小时）</source>
        <translation>通电时间（小时）</translation>
    </message>
    <message>
        <source>命令</source>
        <translation>命令</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>最高温度：%1℃</source>
        <translation>最高温度：%1℃</translation>
    </message>
    <message>
        <source>最低温度：%1℃</source>
        <translation>最低温度：%1℃</translation>
    </message>
    <message>
        <source>该磁盘没有可显示的 S.M.A.R.T. 数据</source>
        <translation>该磁盘没有可显示的 S.M.A.R.T. 数据</translation>
    </message>
    <message>
        <source>自检</source>
        <translation>自检</translation>
    </message>
</context>
<context>
    <name>sysInfoWidget</name>
    <message>
        <source>系统信息</source>
        <translation>系统信息</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Excel 文件(*.xlsx *xls)</source>
        <translation>Excel 文件(*.xlsx *xls)</translation>
    </message>
    <message>
        <source>导出失败：%1</source>
        <translation>导出失败：%1</translation>
    </message>
</context>
<context>
    <name>updateWidget</name>
    <message>
        <source>更新升级</source>
        <translation>更新升级</translation>
    </message>
    <message>
        <source>软件更新</source>
        <translation>软件更新</translation>
    </message>
    <message>
        <source>当前版本：%1</source>
        <translation>当前版本：%1</translation>
    </message>
    <message>
        <source>更新软件下载地址：</source>
        <translation>更新软件下载地址：</translation>
    </message>
    <message>
        <source>固件更新</source>
        <translation>固件更新</translation>
    </message>
    <message>
        <source>当前版本</source>
        <translation>当前版本</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>型号</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>选择升级文件</source>
        <translation>选择升级文件</translation>
    </message>
    <message>
        <source>型号: </source>
        <translation>型号: </translation>
    </message>
    <message>
        <source>序列号: </source>
        <translation>序列号: </translation>
    </message>
    <message>
        <source>当前版本: </source>
        <translation>当前版本: </translation>
    </message>
    <message>
        <source>File(*.bin)</source>
        <translation>File(*.bin)</translation>
    </message>
    <message>
        <source>打开升级bin文件失败</source>
        <translation>打开升级bin文件失败</translation>
    </message>
    <message>
        <source>磁盘正被其他任务占用（例如迁移正在读取它），未写入任何内容</source>
        <translation>磁盘正被其他任务占用（例如迁移正在读取它），未写入任何内容</translation>
    </message>
    <message>
        <source>打开磁盘失败</source>
        <translation>打开磁盘失败</translation>
    </message>
    <message>
        <source>升级成功</source>
        <translation>升级成功</translation>
    </message>
    <message>
        <source>在Linux上，新版本由系统的软件包管理器提供（例如 sudo apt update &amp;&amp; sudo apt upgrade）</source>
        <translation>在Linux上，新版本由系统的软件包管理器提供（例如 sudo apt update &amp;&amp; sudo apt upgrade）</translation>
    </message>
    <message>
        <source>文件太短，不是固件文件</source>
        <translation>文件太短，不是固件文件</translation>
    </message>
    <message>
        <source>固件文件的校验和错误：文件已损坏或不是固件文件</source>
        <translation>固件文件的校验和错误：文件已损坏或不是固件文件</translation>
    </message>
    <message>
        <source>固件文件适用于其他硬件：其信息块与磁盘的不一致（控制器标识、硬件参数）</source>
        <translation>固件文件适用于其他硬件：其信息块与磁盘的不一致（控制器标识、硬件参数）</translation>
    </message>
    <message>
        <source>新固件版本%1与磁盘当前的版本%2不匹配：前七个字符必须相同，最后一个字符不能更小</source>
        <translation>新固件版本%1与磁盘当前的版本%2不匹配：前七个字符必须相同，最后一个字符不能更小</translation>
    </message>
    <message>
        <source>该磁盘不是本厂商的磁盘，或其信息块没有已知的固件系列</source>
        <translation>该磁盘不是本厂商的磁盘，或其信息块没有已知的固件系列</translation>
    </message>
    <message>
        <source>文件名中没有新固件版本（文件名的第9至16个字符）</source>
        <translation>文件名中没有新固件版本（文件名的第9至16个字符）</translation>
    </message>
    <message>
        <source>升级失败：%1</source>
        <translation>升级失败：%1</translation>
    </message>
    <message>
        <source>文件是空的</source>
        <translation>文件是空的</translation>
    </message>
    <message>
        <source>文件大于32 MiB，不能写入磁盘</source>
        <translation>文件大于32 MiB，不能写入磁盘</translation>
    </message>
    <message>
        <source>将固件文件%1（版本%2）写入%3，当前固件版本%4？写入过程中断电或拔出磁盘可能使其无法使用。</source>
        <translation>将固件文件%1（版本%2）写入%3，当前固件版本%4？写入过程中断电或拔出磁盘可能使其无法使用。</translation>
    </message>
    <message>
        <source>更新固件</source>
        <translation>更新固件</translation>
    </message>
    <message>
        <source>磁盘没有接受固件（状态%1）</source>
        <translation>磁盘没有接受固件（状态%1）</translation>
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
        <translation>物理磁盘%1 %2</translation>
    </message>
</context>
<context>
    <name>wComboBoxItems</name>
    <message>
        <source>物理磁盘%1 %2</source>
        <translation>物理磁盘%1 %2</translation>
    </message>
</context>
<context>
    <name>wMessageDialog</name>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>wRoundProgressBar</name>
    <message>
        <source>正在迁移...</source>
        <translation>正在迁移...</translation>
    </message>
</context>
<context>
    <name>work</name>
    <message>
        <source>擦除会作用于该SSD控制器上的所有命名空间，其中的物理磁盘%1是系统盘，不能进行安全擦除</source>
        <translation>擦除会作用于该SSD控制器上的所有命名空间，其中的物理磁盘%1是系统盘，不能进行安全擦除</translation>
    </message>
    <message>
        <source>擦除会作用于该SSD控制器上的所有命名空间，其中物理磁盘%1的分区%2正在使用中，请先卸载该分区</source>
        <translation>擦除会作用于该SSD控制器上的所有命名空间，其中物理磁盘%1的分区%2正在使用中，请先卸载该分区</translation>
    </message>
    <message>
        <source>分区 %1 正在使用中，请先卸载该SSD上的所有分区</source>
        <translation>分区 %1 正在使用中，请先卸载该SSD上的所有分区</translation>
    </message>
    <message>
        <source>擦除失败，且该SSD的安全密码未能解除，下次通电后可能被锁定</source>
        <translation>擦除失败，且该SSD的安全密码未能解除，下次通电后可能被锁定</translation>
    </message>
    <message>
        <source>测试程序报告的结果不可能达到（%1 MB/s），已视为失败</source>
        <translation>测试程序报告的结果不可能达到（%1 MB/s），已视为失败</translation>
    </message>
    <message>
        <source>无法创建测试文件 %1：%2</source>
        <translation>无法创建测试文件 %1：%2</translation>
    </message>
    <message>
        <source>测试文件所在的文件系统不支持直接读写（%1）</source>
        <translation>测试文件所在的文件系统不支持直接读写（%1）</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>无法写入测试文件 %1：%2</source>
        <translation>无法写入测试文件 %1：%2</translation>
    </message>
    <message>
        <source>无法创建测试结果的共享内存：%1</source>
        <translation>无法创建测试结果的共享内存：%1</translation>
    </message>
    <message>
        <source>无法启动测试程序 %1：%2</source>
        <translation>无法启动测试程序 %1：%2</translation>
    </message>
    <message>
        <source>测试程序在 %1 秒内没有结束，已被终止</source>
        <translation>测试程序在 %1 秒内没有结束，已被终止</translation>
    </message>
    <message>
        <source>测试程序被信号 %1 终止</source>
        <translation>测试程序被信号 %1 终止</translation>
    </message>
    <message>
        <source>测试程序运行失败（退出码 %1）</source>
        <translation>测试程序运行失败（退出码 %1）</translation>
    </message>
    <message>
        <source>测试程序没有报告结果</source>
        <translation>测试程序没有报告结果</translation>
    </message>
    <message>
        <source>测试没有测得任何结果：%1</source>
        <translation>测试没有测得任何结果：%1</translation>
    </message>
    <message>
        <source>该SSD的接口类型不支持安全擦除（只支持SATA、USB转SATA、NVMe和USB转NVMe的SSD）</source>
        <translation>该SSD的接口类型不支持安全擦除（只支持SATA、USB转SATA、NVMe和USB转NVMe的SSD）</translation>
    </message>
    <message>
        <source>该SSD不响应识别命令，不支持安全擦除</source>
        <translation>该SSD不响应识别命令，不支持安全擦除</translation>
    </message>
    <message>
        <source>该SSD不提供安全擦除（既不支持清除（Sanitize）也不支持格式化（Format NVM））</source>
        <translation>该SSD不提供安全擦除（既不支持清除（Sanitize）也不支持格式化（Format NVM））</translation>
    </message>
    <message>
        <source>本系统无法向该SSD发送安全擦除所需的NVMe命令</source>
        <translation>本系统无法向该SSD发送安全擦除所需的NVMe命令</translation>
    </message>
    <message>
        <source>该SSD仍在执行清除（已完成%1%），擦除尚未完成，请勿断电，稍后再查看</source>
        <translation>该SSD仍在执行清除（已完成%1%），擦除尚未完成，请勿断电，稍后再查看</translation>
    </message>
    <message>
        <source>该SSD不支持ATA安全功能，无法进行安全擦除</source>
        <translation>该SSD不支持ATA安全功能，无法进行安全擦除</translation>
    </message>
    <message>
        <source>该SSD的安全功能已冻结，无法擦除。通常的解决办法：让电脑睡眠后再唤醒，或拔下SSD后重新插上，然后再试</source>
        <translation>该SSD的安全功能已冻结，无法擦除。通常的解决办法：让电脑睡眠后再唤醒，或拔下SSD后重新插上，然后再试</translation>
    </message>
    <message>
        <source>该SSD已被密码锁定，无法擦除。请先用它的密码解锁</source>
        <translation>该SSD已被密码锁定，无法擦除。请先用它的密码解锁</translation>
    </message>
    <message>
        <source>该SSD已设置安全密码，无法擦除。请先用它的密码解除安全密码</source>
        <translation>该SSD已设置安全密码，无法擦除。请先用它的密码解除安全密码</translation>
    </message>
    <message>
        <source>擦除失败</source>
        <translation>擦除失败</translation>
    </message>
    <message>
        <source>系统盘不能进行安全擦除</source>
        <translation>系统盘不能进行安全擦除</translation>
    </message>
    <message>
        <source>没有可用空间足够的已挂载分区</source>
        <translation>没有可用空间足够的已挂载分区</translation>
    </message>
</context>
</TS>
