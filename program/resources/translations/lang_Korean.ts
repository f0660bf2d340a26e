<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="zh_CN">
<context>
    <name>DriveDescription</name>
    <message>
        <source>物理磁盘%1（%2，序列号 %3，%4）</source>
        <translation>물리 디스크%1 (%2, 일련 번호 %3, %4)</translation>
    </message>
</context>
<context>
    <name>DriveHistory</name>
    <message>
        <source>还没有历史记录（%1）</source>
        <translation>아직 기록이 없습니다(%1)</translation>
    </message>
    <message>
        <source>无法打开历史记录：%1</source>
        <translation>기록을 열 수 없습니다: %1</translation>
    </message>
    <message>
        <source>历史记录已损坏，已移至 %1，并开始新的记录</source>
        <translation>기록이 손상되어 %1(으)로 옮기고 새 기록을 시작했습니다</translation>
    </message>
    <message>
        <source>无法保存读数：%1</source>
        <translation>측정값을 저장할 수 없습니다: %1</translation>
    </message>
    <message>
        <source>没有历史记录</source>
        <translation>기록 없음</translation>
    </message>
    <message>
        <source>无法读取历史记录：%1</source>
        <translation>기록을 읽을 수 없습니다: %1</translation>
    </message>
    <message>
        <source>此历史记录只读，无法接受该数值</source>
        <translation>이 기록은 읽기 전용이라 값을 수락할 수 없습니다</translation>
    </message>
    <message>
        <source>无法接受该数值：%1</source>
        <translation>값을 수락할 수 없습니다: %1</translation>
    </message>
    <message>
        <source>重新分配的扇区：%1（新增 %2）</source>
        <translation>재할당된 섹터: %1(새로 %2)</translation>
    </message>
    <message>
        <source>待映射的扇区：%1（新增 %2）</source>
        <translation>대기 중인 섹터: %1(새로 %2)</translation>
    </message>
    <message>
        <source>无法修正的扇区：%1（新增 %2）</source>
        <translation>수정할 수 없는 섹터: %1(새로 %2)</translation>
    </message>
    <message>
        <source>介质错误：%1（新增 %2）</source>
        <translation>미디어 오류: %1(새로 %2)</translation>
    </message>
    <message>
        <source>错误日志条目：%1（新增 %2）</source>
        <translation>오류 로그 항목: %1(새로 %2)</translation>
    </message>
    <message>
        <source>健康状态下降</source>
        <translation>건강 상태가 낮아졌습니다</translation>
    </message>
    <message>
        <source>温度 %1 ℃，高于磁盘的阈值 %2 ℃</source>
        <translation>온도 %1 ℃, 디스크 임계값 %2 ℃ 초과</translation>
    </message>
    <message>
        <source>自检失败（结果 %1）</source>
        <translation>자가 진단 실패(결과 %1)</translation>
    </message>
    <message>
        <source>历史记录尚不足以预测。</source>
        <translation>아직 기록이 충분하지 않습니다.</translation>
    </message>
    <message>
        <source>最近 %1 天未测到磨损。</source>
        <translation>최근 %1일 동안 마모가 측정되지 않았습니다.</translation>
    </message>
    <message>
        <source>按此速度，寿命可超过一百年。</source>
        <translation>이 속도라면 수명이 백 년 넘게 갑니다.</translation>
    </message>
    <message>
        <source>（%1 至 %2 之间）</source>
        <translation>(%1~%2 사이)</translation>
    </message>
    <message>
        <source>（不早于 %1）</source>
        <translation>(%1 이후)</translation>
    </message>
    <message>
        <source>按此速度，约在 %1 剩余寿命为 10 %%2；约在 %3 寿命耗尽。</source>
        <translation>이 속도라면 %1경%2 남은 수명이 약 10 %가 되고, %3경 수명이 다합니다.</translation>
    </message>
    <message>
        <source>按此速度，约在 %1 寿命耗尽%2。</source>
        <translation>이 속도라면 %1경%2 수명이 다합니다.</translation>
    </message>
    <message>
        <source>主机平均每天写入 %1 GB。</source>
        <translation> 호스트는 하루 평균 %1 GB를 씁니다.</translation>
    </message>
    <message>
        <source>yyyy年M月</source>
        <translation>yyyy년 M월</translation>
    </message>
</context>
<context>
    <name>MigrationWidget</name>
    <message>
        <source>系统迁移</source>
        <translation>시스템 마이그레이션</translation>
    </message>
    <message>
        <source>迁移模式</source>
        <translation>마이그레이션 모드</translation>
    </message>
    <message>
        <source>全盘迁移</source>
        <translation>전체 디스크 마이그레이션</translation>
    </message>
    <message>
        <source>源磁盘</source>
        <translation>원본 디스크</translation>
    </message>
    <message>
        <source>目标磁盘</source>
        <translation>대상 디스크</translation>
    </message>
    <message>
        <source>开始迁移</source>
        <translation>마이그레이션 시작</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;迁移时目标磁盘将被格式化，请提前做好信息备份。（Linux：目标磁盘的分区不能处于挂载状态）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;마이그레이션하면 대상 디스크가 포맷됩니다. 먼저 데이터를 백업하십시오. (Linux: 대상 디스크의 파티션이 마운트되어 있으면 안 됨)&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;如果您在迁移时遇到了问题，请点击右上角关于我们进行反馈&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;마이그레이션 중 문제가 발생하면 오른쪽 위의 회사 소개를 통해 알려 주십시오.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>已用时：</source>
        <translation>경과 시간:</translation>
    </message>
    <message>
        <source>00:00:00</source>
        <translation>00:00:00</translation>
    </message>
    <message>
        <source>物理磁盘%1 %2</source>
        <translation>물리 디스크%1 %2</translation>
    </message>
    <message>
        <source>停止迁移</source>
        <translation>마이그레이션 중지</translation>
    </message>
    <message>
        <source>源盘不是系统盘，不能进行系统迁移</source>
        <translation>원본 디스크가 시스템 디스크가 아니므로 시스템 마이그레이션을 할 수 없습니다</translation>
    </message>
    <message>
        <source>源盘与目标盘不能相同</source>
        <translation>원본 디스크와 대상 디스크는 같을 수 없습니다</translation>
    </message>
    <message>
        <source>系统盘不能作为目标盘</source>
        <translation>시스템 디스크는 대상 디스크가 될 수 없습니다</translation>
    </message>
    <message>
        <source>获取系统盘分区失败</source>
        <translation>시스템 파티션을 찾지 못했습니다</translation>
    </message>
    <message>
        <source>获取源盘信息失败</source>
        <translation>원본 디스크 정보를 읽지 못했습니다</translation>
    </message>
    <message>
        <source>目标盘容量不足以用来迁移</source>
        <translation>대상 디스크 용량이 마이그레이션에 부족합니다</translation>
    </message>
    <message>
        <source>目标盘的分区%1正在使用中（已挂载或被占用），请先卸载后再迁移</source>
        <translation>대상 디스크의 파티션 %1이(가) 사용 중입니다(마운트 또는 점유됨). 마이그레이션 전에 마운트를 해제하십시오</translation>
    </message>
    <message>
        <source>目标盘正在使用中（已挂载或被占用），请先卸载后再迁移</source>
        <translation>대상 디스크가 사용 중입니다(마운트 또는 점유됨). 마이그레이션 전에 마운트를 해제하십시오</translation>
    </message>
    <message>
        <source>源盘的分区表已损坏（分区相互重叠或位于分区表区域内），不能迁移</source>
        <translation>원본 디스크의 파티션 테이블이 손상되었습니다(파티션이 겹치거나 파티션 테이블 영역 안에 있음). 마이그레이션할 수 없습니다</translation>
    </message>
    <message>
        <source>源盘（物理磁盘%1）的分区超出了该盘的末尾，分区表已损坏，不能迁移</source>
        <translation>원본 디스크(물리 디스크 %1)의 파티션이 디스크 끝을 넘어갑니다. 파티션 테이블이 손상되어 마이그레이션할 수 없습니다</translation>
    </message>
    <message>
        <source>源盘的扇区大小不是512字节，不能迁移</source>
        <translation>원본 디스크의 섹터 크기가 512바이트가 아닙니다. 마이그레이션할 수 없습니다</translation>
    </message>
    <message>
        <source>目标盘的扇区大小不是512字节，不能迁移</source>
        <translation>대상 디스크의 섹터 크기가 512바이트가 아닙니다. 마이그레이션할 수 없습니다</translation>
    </message>
    <message>
        <source>无法打开目标盘，不能迁移</source>
        <translation>대상 디스크를 열 수 없습니다. 마이그레이션을 시작할 수 없습니다</translation>
    </message>
    <message>
        <source>源盘正被其他写入操作占用（擦除，或以其为目标的迁移），不能迁移</source>
        <translation>원본 디스크를 다른 쓰기 작업(지우기 또는 이 디스크로의 마이그레이션)이 사용 중입니다. 마이그레이션을 시작할 수 없습니다</translation>
    </message>
    <message>
        <source>迁移失败：复制期间源盘发生了变化（分区表改变或有扇区被写入），目标盘没有分区表</source>
        <translation>마이그레이션 실패: 복사하는 동안 원본 디스크가 변경되었습니다(파티션 테이블 변경 또는 섹터 쓰기). 대상 디스크에 파티션 테이블이 없습니다</translation>
    </message>
    <message>
        <source>迁移失败：源盘的文件系统无法冻结（%1），目标盘没有分区表</source>
        <translation>마이그레이션 실패: 원본의 파일 시스템을 고정할 수 없습니다(%1). 대상 디스크에 파티션 테이블이 없습니다</translation>
    </message>
    <message>
        <source>剩余时间：</source>
        <translation>남은 시간:</translation>
    </message>
    <message>
        <source>复制后读回并校验</source>
        <translation>복사 후 다시 읽어 검증</translation>
    </message>
    <message>
        <source>正在估算…</source>
        <translation>추정 중…</translation>
    </message>
    <message>
        <source>校验已用时：</source>
        <translation>검증 경과 시간:</translation>
    </message>
    <message>
        <source>源盘上有已挂载的可写文件系统（%1），系统正在使用它们。复制每个文件系统时将其冻结（期间对它的写入会等待），目标盘上的文件系统才能保持一致；实时复制则可能不一致。</source>
        <translation>원본 디스크에 마운트된 쓰기 가능 파일 시스템(%1)이 있으며 시스템이 사용 중입니다. 각 파일 시스템을 복사하는 동안 고정하면(그동안 쓰기는 대기) 대상의 파일 시스템이 일관되게 유지되며, 실시간 복사는 일관되지 않을 수 있습니다.</translation>
    </message>
    <message>
        <source>冻结后复制</source>
        <translation>고정 후 복사</translation>
    </message>
    <message>
        <source>实时复制</source>
        <translation>실시간 복사</translation>
    </message>
    <message>
        <source>迁移失败，请检查源磁盘</source>
        <translation>마이그레이션 실패: 원본 디스크를 확인하십시오</translation>
    </message>
    <message>
        <source>迁移失败，请检查目标磁盘</source>
        <translation>마이그레이션 실패: 대상 디스크를 확인하십시오</translation>
    </message>
    <message>
        <source>迁移失败：校验时目标盘第%1扇区与源盘不一致，请检查目标磁盘</source>
        <translation>마이그레이션 실패: 다시 읽은 대상 디스크의 섹터 %1이(가) 원본과 다릅니다. 대상 디스크를 확인하십시오</translation>
    </message>
    <message>
        <source>迁移成功,请重新插拔该盘</source>
        <translation>마이그레이션 성공: 디스크를 분리했다가 다시 연결하십시오</translation>
    </message>
    <message>
        <source>%1（%2，不能作为目标盘）</source>
        <translation>%1 (%2, 대상 디스크로 사용할 수 없음)</translation>
    </message>
    <message>
        <source>正在停止…</source>
        <translation>중지하는 중…</translation>
    </message>
    <message>
        <source>源盘</source>
        <translation>원본 디스크</translation>
    </message>
    <message>
        <source>系统盘</source>
        <translation>시스템 디스크</translation>
    </message>
    <message>
        <source>目标盘在确认期间发生了变化，未写入任何数据，请重新选择</source>
        <translation>확인하는 동안 대상 디스크가 바뀌었습니다. 아무것도 쓰지 않았습니다. 다시 선택하십시오</translation>
    </message>
    <message>
        <source>确定要迁移到%1？目标盘上的所有数据将被销毁，且无法恢复</source>
        <translation>%1(으)로 마이그레이션하시겠습니까? 대상 디스크의 모든 데이터가 삭제되며 복구할 수 없습니다</translation>
    </message>
    <message>
        <source>迁移已停止。目标盘上只有部分复制的数据，没有可用的分区表，请重新迁移后再使用</source>
        <translation>마이그레이션이 중지되었습니다. 대상 디스크에는 일부만 복사된 데이터가 있고 사용할 수 있는 파티션 테이블이 없습니다. 사용하기 전에 다시 마이그레이션하십시오</translation>
    </message>
    <message>
        <source>迁移已停止，目标盘未被写入</source>
        <translation>마이그레이션이 중지되었습니다. 대상 디스크에는 아무것도 쓰지 않았습니다</translation>
    </message>
    <message>
        <source>迁移到磁盘%1</source>
        <translation>디스크 %1(으)로 마이그레이션</translation>
    </message>
    <message>
        <source>正在检查…</source>
        <translation>확인 중…</translation>
    </message>
    <message>
        <source>迁移失败：复制后目标盘上的文件系统检查未通过：%1</source>
        <translation>마이그레이션 실패: 복사 후 대상 디스크의 파일 시스템 검사를 통과하지 못했습니다: %1</translation>
    </message>
    <message>
        <source>分区%1（%2）：正常</source>
        <translation>파티션 %1 (%2): 정상</translation>
    </message>
    <message>
        <source>分区%1（%2）：不正常（%3）</source>
        <translation>파티션 %1 (%2): 비정상 (%3)</translation>
    </message>
    <message>
        <source>分区%1（%2）已逐扇区复制（%3）</source>
        <translation>파티션 %1 (%2)은(는) 섹터 단위로 복사되었습니다 (%3)</translation>
    </message>
</context>
<context>
    <name>PerformanceTestWidget</name>
    <message>
        <source>性能测试</source>
        <translation>성능 테스트</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;检测驱动器的性能。为保证检测结果的准确性，过程中建议不要进行其他操作&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;드라이브의 성능을 측정합니다. 정확한 결과를 위해 측정 중에는 다른 작업을 하지 않는 것이 좋습니다&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>已用时：00：00：00</source>
        <translation>경과 시간: 00:00:00</translation>
    </message>
    <message>
        <source>开始测试</source>
        <translation>테스트 시작</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>결과</translation>
    </message>
    <message>
        <source>停止测试</source>
        <translation>테스트 중지</translation>
    </message>
    <message>
        <source>已用时:00:00:00</source>
        <translation>경과 시간: 00:00:00</translation>
    </message>
    <message>
        <source>已用时:%1:%2:%3</source>
        <translation>경과 시간: %1:%2:%3</translation>
    </message>
    <message>
        <source>%1（可用%2 GiB）</source>
        <translation>%1 (여유 공간 %2 GiB)</translation>
    </message>
    <message>
        <source>性能测试失败：%1</source>
        <translation>성능 테스트 실패: %1</translation>
    </message>
    <message>
        <source>无法在分区%1上创建测试文件或完成测试</source>
        <translation>파티션 %1에 테스트 파일을 만들거나 테스트를 완료할 수 없습니다</translation>
    </message>
    <message>
        <source>测试磁盘：%1</source>
        <translation>테스트 디스크: %1</translation>
    </message>
    <message>
        <source>物理磁盘%1 %2</source>
        <translation>물리 디스크%1 %2</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1 MB/s，已写入 %2 / %3</source>
        <translation>%1 MB/s, %3 중 %2 기록됨</translation>
    </message>
    <message>
        <source>%1次</source>
        <translation>%1회</translation>
    </message>
    <message>
        <source>%1，每项测试%2次</source>
        <translation>%1, 테스트당 %2회</translation>
    </message>
    <message>
        <source>CSV文件 (*.csv)</source>
        <translation>CSV 파일 (*.csv)</translation>
    </message>
    <message>
        <source>NVMe</source>
        <translation>NVMe</translation>
    </message>
    <message>
        <source>PNG图片 (*.png)</source>
        <translation>PNG 이미지 (*.png)</translation>
    </message>
    <message>
        <source>上次 %1</source>
        <translation>이전 %1</translation>
    </message>
    <message>
        <source>上次测试：%1</source>
        <translation>이전 테스트: %1</translation>
    </message>
    <message>
        <source>保存CSV</source>
        <translation>CSV 저장</translation>
    </message>
    <message>
        <source>保存为CSV</source>
        <translation>CSV로 저장</translation>
    </message>
    <message>
        <source>保存为图片</source>
        <translation>이미지로 저장</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>이미지 저장</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>쓰기</translation>
    </message>
    <message>
        <source>写入速度在第%1秒从%2降至%3（缓存约%4 GiB）</source>
        <translation>쓰기 속도가 %1초 후 %2에서 %3(으)로 떨어졌습니다 (캐시 약 %4 GiB)</translation>
    </message>
    <message>
        <source>写入速度没有下降</source>
        <translation>쓰기 속도가 떨어지지 않았습니다</translation>
    </message>
    <message>
        <source>可用空间的1/4</source>
        <translation>여유 공간의 1/4</translation>
    </message>
    <message>
        <source>块 %1 · 队列深度 %2 · 线程 %3</source>
        <translation>블록 %1 · 큐 깊이 %2 · 스레드 %3</translation>
    </message>
    <message>
        <source>复制文本</source>
        <translation>텍스트 복사</translation>
    </message>
    <message>
        <source>实际使用 (Q1T1)</source>
        <translation>실사용 (Q1T1)</translation>
    </message>
    <message>
        <source>峰值性能</source>
        <translation>최대 성능</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>중지됨</translation>
    </message>
    <message>
        <source>持续写入</source>
        <translation>지속 쓰기</translation>
    </message>
    <message>
        <source>持续写入失败：%1</source>
        <translation>지속 쓰기 실패: %1</translation>
    </message>
    <message>
        <source>无法保存 %1</source>
        <translation>%1을(를) 저장할 수 없습니다</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>기본</translation>
    </message>
    <message>
        <source>正在写入……</source>
        <translation>쓰는 중…</translation>
    </message>
    <message>
        <source>测试中……</source>
        <translation>테스트 중…</translation>
    </message>
    <message>
        <source>测试文件位于 %1，已删除</source>
        <translation>테스트 파일은 %1에 있었으며 삭제되었습니다</translation>
    </message>
    <message>
        <source>测试文件：%1</source>
        <translation>테스트 파일: %1</translation>
    </message>
    <message>
        <source>测试文件：%1，位于 %2；每项测试%3次，取最佳</source>
        <translation>테스트 파일: %2의 %1; 테스트당 %3회, 최고값 기준</translation>
    </message>
    <message>
        <source>混合 %1/%2</source>
        <translation>혼합 %1/%2</translation>
    </message>
    <message>
        <source>混合 70/30</source>
        <translation>혼합 70/30</translation>
    </message>
    <message>
        <source>物理磁盘%1上没有可用空间大于%2的已挂载分区（已检查：%3）</source>
        <translation>물리 디스크 %1에 여유 공간이 %2보다 큰 마운트된 파티션이 없습니다 (확인함: %3)</translation>
    </message>
    <message>
        <source>物理磁盘%1上没有已挂载的分区。测试需要一个可用空间大于%2的已挂载分区</source>
        <translation>물리 디스크 %1에 마운트된 파티션이 없습니다. 테스트에는 여유 공간이 %2보다 큰 마운트된 파티션이 필요합니다</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>초</translation>
    </message>
    <message>
        <source>第%1/%2次</source>
        <translation>%2회 중 %1회</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>읽기</translation>
    </message>
    <message>
        <source>顺序写入，写完即删除</source>
        <translation>순차 쓰기, 완료 후 삭제</translation>
    </message>
    <message>
        <source>（模拟的实验室驱动器：结果为模拟值）</source>
        <translation> (랩 드라이브: 시뮬레이션 값)</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>硬盘卷总计（%1，%2个分区）</source>
        <translation>디스크 볼륨 합계(%1, 파티션 %2개)</translation>
    </message>
    <message>
        <source>%1盘</source>
        <translation>%1 볼륨</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>열기</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>종료</translation>
    </message>
    <message>
        <source>系统信息</source>
        <translation>시스템 정보</translation>
    </message>
    <message>
        <source>S.M.A.R.T信息</source>
        <translation>S.M.A.R.T. 정보</translation>
    </message>
    <message>
        <source>性能测试</source>
        <translation>성능 테스트</translation>
    </message>
    <message>
        <source>安全擦除</source>
        <translation>보안 삭제</translation>
    </message>
    <message>
        <source>系统迁移</source>
        <translation>시스템 마이그레이션</translation>
    </message>
    <message>
        <source>更多工具</source>
        <translation>추가 도구</translation>
    </message>
    <message>
        <source>更新升级</source>
        <translation>업데이트</translation>
    </message>
    <message>
        <source>磁盘概况</source>
        <translation>디스크 개요</translation>
    </message>
</context>
<context>
    <name>SelfTest</name>
    <message>
        <source>简短</source>
        <translation>짧은</translation>
    </message>
    <message>
        <source>扩展</source>
        <translation>확장</translation>
    </message>
    <message>
        <source>传输</source>
        <translation>운반</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>알 수 없음</translation>
    </message>
    <message>
        <source>%1自检已开始，预计需要 %2 分钟</source>
        <translation>%1 자가 진단을 시작했습니다. 약 %2분 걸립니다</translation>
    </message>
    <message>
        <source>正在运行的自检已中止</source>
        <translation>실행 중인 자가 진단을 중단했습니다</translation>
    </message>
    <message>
        <source>没有正在运行的自检</source>
        <translation>실행 중인 자가 진단이 없습니다</translation>
    </message>
    <message>
        <source>磁盘不提供%1自检</source>
        <translation>디스크가 %1 자가 진단을 제공하지 않습니다</translation>
    </message>
    <message>
        <source>磁盘不提供自检</source>
        <translation>디스크가 자가 진단을 제공하지 않습니다</translation>
    </message>
    <message>
        <source>已有自检正在运行（%1，已完成 %2%）</source>
        <translation>이미 자가 진단이 실행 중입니다(%1, %2% 완료)</translation>
    </message>
    <message>
        <source>USB 桥接芯片不向磁盘转发自检命令</source>
        <translation>USB 브리지가 자가 진단 명령을 디스크에 전달하지 않습니다</translation>
    </message>
    <message>
        <source>此总线上无法运行自检</source>
        <translation>이 버스에서는 자가 진단을 실행할 수 없습니다</translation>
    </message>
    <message>
        <source>无法打开磁盘</source>
        <translation>디스크를 열 수 없습니다</translation>
    </message>
    <message>
        <source>无法读取自检状态（状态 %2）</source>
        <translation>자가 진단 상태를 읽을 수 없습니다(상태 %2)</translation>
    </message>
    <message>
        <source>磁盘拒绝了自检命令（状态 %2）</source>
        <translation>디스크가 자가 진단 명령을 거부했습니다(상태 %2)</translation>
    </message>
    <message>
        <source>通过</source>
        <translation>통과</translation>
    </message>
    <message>
        <source>失败，出错 LBA %2</source>
        <translation>실패, 오류 LBA %2</translation>
    </message>
    <message>
        <source>失败，出错段 %2</source>
        <translation>실패, 오류 구간 %2</translation>
    </message>
    <message>
        <source>失败（结果代码 %2）</source>
        <translation>실패(결과 코드 %2)</translation>
    </message>
    <message>
        <source>已中止</source>
        <translation>중단됨</translation>
    </message>
    <message>
        <source>被复位中断</source>
        <translation>리셋으로 중단됨</translation>
    </message>
    <message>
        <source>%1自检正在运行，已完成 %2%</source>
        <translation>%1 자가 진단 실행 중, %2% 완료</translation>
    </message>
    <message>
        <source>%1自检正在运行，已完成 %2%，约剩 %3 秒</source>
        <translation>%1 자가 진단 실행 중, %2% 완료, 약 %3초 남음</translation>
    </message>
</context>
<context>
    <name>SelfTestPanel</name>
    <message>
        <source>自检</source>
        <translation>자가 진단</translation>
    </message>
    <message>
        <source>开始自检</source>
        <translation>시작</translation>
    </message>
    <message>
        <source>中止自检</source>
        <translation>중단</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>진단</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>결과</translation>
    </message>
    <message>
        <source>通电时间（小时）</source>
        <translation>전원 켜진 시간(시간)</translation>
    </message>
    <message>
        <source>出错 LBA</source>
        <translation>오류 LBA</translation>
    </message>
    <message>
        <source>%1（约 %2 分钟）</source>
        <translation>%1(약 %2분)</translation>
    </message>
</context>
<context>
    <name>aboutUsWidget</name>
    <message>
        <source>当前版本</source>
        <translation>현재 버전</translation>
    </message>
    <message>
        <source>本软件按现状提供，不作任何明示或暗示的保证。因使用本软件造成的数据丢失或其他损失，开发者不承担责任。操作前请备份重要数据。</source>
        <translation>본 소프트웨어는 있는 그대로 제공되며 어떠한 보증도 하지 않습니다. 사용으로 인한 데이터 손실 등의 손해에 대해 개발자는 책임지지 않습니다. 작업 전에 중요한 데이터를 백업하세요.</translation>
    </message>
    <message>
        <source>任何建议可以反馈到</source>
        <translation>의견이나 제안은 아래로 보내 주세요</translation>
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
        <translation>알 수 없음</translation>
    </message>
    <message>
        <source>支持功能</source>
        <translation>지원 기능</translation>
    </message>
    <message>
        <source>型号（MN）</source>
        <translation>모델명(MN)</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>일련 번호</translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation>펌웨어 버전</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>온도</translation>
    </message>
    <message>
        <source>接口</source>
        <translation>인터페이스</translation>
    </message>
    <message>
        <source>WWN</source>
        <translation>WWN</translation>
    </message>
    <message>
        <source>磁盘卷总计</source>
        <translation>디스크 볼륨 합계</translation>
    </message>
    <message>
        <source>物理磁盘%1 %2</source>
        <translation>물리 디스크 %1 %2</translation>
    </message>
    <message>
        <source>剩余寿命</source>
        <translation>남은 수명</translation>
    </message>
    <message>
        <source>介质已变为只读</source>
        <translation>미디어가 읽기 전용으로 전환됨</translation>
    </message>
    <message>
        <source>可靠性下降（介质或内部错误）</source>
        <translation>신뢰성 저하(미디어 또는 내부 오류)</translation>
    </message>
    <message>
        <source>备用空间低于阈值（%1%，阈值 %2%）</source>
        <translation>예비 공간이 임계값 미만(%1%, 임계값 %2%)</translation>
    </message>
    <message>
        <source>易失性存储备份失败</source>
        <translation>휘발성 메모리 백업 실패</translation>
    </message>
    <message>
        <source>温度超出磁盘的限制</source>
        <translation>온도가 드라이브 한계를 벗어남</translation>
    </message>
    <message>
        <source>剩余寿命 %1%，低于 %2%</source>
        <translation>남은 수명 %1%, %2% 미만</translation>
    </message>
    <message>
        <source>介质和数据完整性错误：%1</source>
        <translation>미디어 및 데이터 무결성 오류: %1</translation>
    </message>
    <message>
        <source>重新分配的扇区：%1</source>
        <translation>재할당된 섹터: %1</translation>
    </message>
    <message>
        <source>温度 %1℃，高于警告阈值 %2℃</source>
        <translation>온도 %1℃, 경고 임계값 %2℃ 초과</translation>
    </message>
    <message>
        <source>磁盘没有响应</source>
        <translation>드라이브가 응답하지 않음</translation>
    </message>
    <message>
        <source>USB 桥接芯片没有应答任何探测</source>
        <translation>USB 브리지가 어떤 프로브(SAT, NVMe)에도 응답하지 않음</translation>
    </message>
    <message>
        <source>无法读取 S.M.A.R.T. 数据</source>
        <translation>S.M.A.R.T. 데이터를 읽을 수 없음</translation>
    </message>
    <message>
        <source>S.M.A.R.T. 数据无法评级</source>
        <translation>이 드라이브의 S.M.A.R.T. 데이터는 평가할 수 없음</translation>
    </message>
    <message>
        <source>正在读取…</source>
        <translation>읽는 중…</translation>
    </message>
    <message>
        <source>高于警告阈值 %1℃</source>
        <translation>경고 임계값 %1℃ 초과</translation>
    </message>
    <message>
        <source>磁盘自检结论为失败：有属性超出阈值</source>
        <translation>드라이브 자체 판정 실패: 임계값을 넘은 특성이 있음</translation>
    </message>
    <message>
        <source>持久内存区域已变为只读</source>
        <translation>영구 메모리 영역이 읽기 전용으로 전환됨</translation>
    </message>
    <message>
        <source>属性 %1 已达到阈值（当前值 %2，阈值 %3）</source>
        <translation>특성 %1이(가) 임계값에 도달함(현재값 %2, 임계값 %3)</translation>
    </message>
    <message>
        <source>等待重新映射的扇区：%1</source>
        <translation>재할당 대기 중인 섹터: %1</translation>
    </message>
    <message>
        <source>离线扫描无法校正的扇区：%1</source>
        <translation>오프라인 검사에서 수정할 수 없는 섹터: %1</translation>
    </message>
    <message>
        <source>报告的无法校正错误：%1</source>
        <translation>보고된 수정 불가 오류: %1</translation>
    </message>
    <message>
        <source>命令超时：%1</source>
        <translation>명령 시간 초과: %1</translation>
    </message>
    <message>
        <source>额定寿命已用完（已用 %1%）</source>
        <translation>정격 수명을 모두 사용함(%1% 사용)</translation>
    </message>
    <message>
        <source>属性 %1 已达到阈值，仅供参考（当前值 %2，阈值 %3）</source>
        <translation>참고용 특성 %1이(가) 임계값에 도달함(현재값 %2, 임계값 %3)</translation>
    </message>
    <message>
        <source>磁盘的错误日志记录了 %1 个错误</source>
        <translation>드라이브 오류 로그에 오류 %1건이 기록됨</translation>
    </message>
    <message>
        <source>磁盘未报告寿命，按其余数据评级</source>
        <translation>드라이브가 수명을 보고하지 않아 나머지 데이터로 평가함</translation>
    </message>
    <message>
        <source>剩余寿命来自 NVMe 已用百分比</source>
        <translation>남은 수명: NVMe 사용률(Percentage Used) 기준</translation>
    </message>
    <message>
        <source>剩余寿命来自设备统计的已用耐久百分比</source>
        <translation>남은 수명: 장치 통계의 내구성 사용률 기준</translation>
    </message>
    <message>
        <source>剩余寿命来自厂商的 S.M.A.R.T. 属性</source>
        <translation>남은 수명: 제조사의 S.M.A.R.T. 특성 기준</translation>
    </message>
    <message>
        <source>剩余寿命来自磁盘数据库的磨损属性</source>
        <translation>남은 수명: 드라이브 데이터베이스의 마모 특성 기준</translation>
    </message>
    <message>
        <source>寿命未知</source>
        <translation>수명 알 수 없음</translation>
    </message>
    <message>
        <source>磁盘自检结论：通过</source>
        <translation>드라이브 자체 판정: 통과</translation>
    </message>
    <message>
        <source>磁盘自检结论：失败</source>
        <translation>드라이브 자체 판정: 실패</translation>
    </message>
    <message>
        <source>磁盘自检结论：未报告</source>
        <translation>드라이브 자체 판정: 보고 안 됨</translation>
    </message>
    <message>
        <source>最近一次自检失败，出错 LBA %1</source>
        <translation>마지막 자가 진단이 LBA %1에서 실패했습니다</translation>
    </message>
    <message>
        <source>最近一次自检失败</source>
        <translation>마지막 자가 진단이 실패했습니다</translation>
    </message>
    <message>
        <source>历史与预测</source>
        <translation>기록과 예측</translation>
    </message>
</context>
<context>
    <name>historyWidget</name>
    <message>
        <source>磁盘历史</source>
        <translation>디스크 기록</translation>
    </message>
    <message>
        <source>范围</source>
        <translation>범위</translation>
    </message>
    <message>
        <source>一周</source>
        <translation>1주</translation>
    </message>
    <message>
        <source>一个月</source>
        <translation>1개월</translation>
    </message>
    <message>
        <source>一年</source>
        <translation>1년</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>전체</translation>
    </message>
    <message>
        <source>剩余寿命</source>
        <translation>남은 수명</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>온도</translation>
    </message>
    <message>
        <source>主机写入量</source>
        <translation>호스트 쓰기량</translation>
    </message>
    <message>
        <source>事件</source>
        <translation>이벤트</translation>
    </message>
    <message>
        <source>接受此值</source>
        <translation>이 값 수락</translation>
    </message>
    <message>
        <source>在该数值再次增长之前不再通知</source>
        <translation>값이 다시 늘 때까지 알리지 않습니다</translation>
    </message>
    <message>
        <source>登录时在托盘中启动，磁盘变差时通知我</source>
        <translation>로그인할 때 트레이에서 시작하고 디스크가 나빠지면 알려 주기</translation>
    </message>
    <message>
        <source>无法更改登录时启动：%1</source>
        <translation>로그인 시 시작을 바꿀 수 없습니다: %1</translation>
    </message>
    <message>
        <source>没有可显示历史的磁盘</source>
        <translation>기록을 표시할 디스크가 없습니다</translation>
    </message>
    <message>
        <source>物理磁盘%1（%2）</source>
        <translation>물리 디스크 %1(%2)</translation>
    </message>
    <message>
        <source>剩余寿命（%）</source>
        <translation>남은 수명(%)</translation>
    </message>
    <message>
        <source>温度（℃）</source>
        <translation>온도(℃)</translation>
    </message>
    <message>
        <source>主机写入（TB）</source>
        <translation>호스트 쓰기(TB)</translation>
    </message>
    <message>
        <source>新错误</source>
        <translation>새 오류</translation>
    </message>
    <message>
        <source>评级变化</source>
        <translation>등급 변화</translation>
    </message>
    <message>
        <source>自检</source>
        <translation>자가 진단</translation>
    </message>
    <message>
        <source>（已接受）</source>
        <translation>(수락됨)</translation>
    </message>
</context>
<context>
    <name>mainDiskSelectBar</name>
    <message>
        <source>刷新</source>
        <translation>새로 고침</translation>
    </message>
    <message>
        <source>物理磁盘%1 %2</source>
        <translation>물리 디스크 %1 %2</translation>
    </message>
</context>
<context>
    <name>mainTitleBar</name>
    <message>
        <source>帮助文档</source>
        <translation>도움말</translation>
    </message>
    <message>
        <source>关于我们</source>
        <translation>정보</translation>
    </message>
    <message>
        <source>找不到帮助文档：%1</source>
        <translation>도움말 문서를 찾을 수 없습니다: %1</translation>
    </message>
    <message>
        <source>没有可以打开PDF文档的程序。请安装PDF阅读器（例如 evince 或 okular），或直接打开：%1</source>
        <translation>PDF 문서를 열 수 있는 프로그램이 없습니다. PDF 뷰어(예: evince 또는 okular)를 설치하거나 문서를 직접 여십시오: %1</translation>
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
        <translation>가상 실험실(모의 디스크): %1</translation>
    </message>
    <message>
        <source>虚拟实验室 · 模拟磁盘</source>
        <translation>가상 실험실 · 모의 디스크</translation>
    </message>
    <message>
        <source>有其他任务正在进行中，当前窗口无法关闭</source>
        <translation>다른 작업이 진행 중이어서 지금은 창을 닫을 수 없습니다.</translation>
    </message>
    <message>
        <source>最小化到系统托盘？</source>
        <translation>시스템 트레이로 최소화하시겠습니까?</translation>
    </message>
    <message>
        <source>没有可用的系统托盘。退出程序？</source>
        <translation>창을 최소화할 시스템 트레이가 없습니다. 프로그램을 종료하시겠습니까?</translation>
    </message>
    <message>
        <source>已最小化到系统托盘</source>
        <translation>시스템 트레이로 최소화되었습니다</translation>
    </message>
    <message>
        <source>物理磁盘%1（%2）</source>
        <translation>물리 디스크 %1(%2)</translation>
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
        <translation>추가 도구</translation>
    </message>
    <message>
        <source>第三方工具</source>
        <translation>타사 도구</translation>
    </message>
    <message>
        <source>硬盘信息读取工具</source>
        <translation>디스크 정보 확인 도구</translation>
    </message>
    <message>
        <source>硬盘分区工具</source>
        <translation>디스크 파티션 도구</translation>
    </message>
    <message>
        <source>硬盘性能测试工具</source>
        <translation>디스크 성능 테스트 도구</translation>
    </message>
    <message>
        <source>硬盘坏道测试工具</source>
        <translation>배드 섹터 검사 도구</translation>
    </message>
    <message>
        <source>以上工具均可从Debian软件源安装：</source>
        <translation>모두 Debian 저장소에서 설치할 수 있습니다: </translation>
    </message>
</context>
<context>
    <name>myWidget</name>
    <message>
        <source>当前有其他任务正在进行，无法进行本次操作</source>
        <translation>다른 작업이 진행 중이어서 이 작업을 수행할 수 없습니다.</translation>
    </message>
</context>
<context>
    <name>noDiskWidget</name>
    <message>
        <source>未检测到SSD</source>
        <translation>SSD가 감지되지 않음</translation>
    </message>
    <message>
        <source>请插入SSD或重新通电再试</source>
        <translation>SSD를 연결하거나 전원을 껐다 켠 후 다시 시도하세요</translation>
    </message>
    <message>
        <source>有%1个磁盘因权限不足无法打开。请以管理员身份启动 Tarnwell：在菜单中选择“Tarnwell（管理员）”，或在终端中运行 tarnwell-pkexec（或用 sudo 启动）。</source>
        <translation>권한이 부족하여 디스크 %1개를 열 수 없습니다. Tarnwell을 관리자 권한으로 실행하세요. 메뉴에서 “Tarnwell (관리자)”를 선택하거나, 터미널에서 tarnwell-pkexec 명령을 실행하세요(또는 sudo로 실행).</translation>
    </message>
    <message>
        <source>正在读取磁盘…</source>
        <translation>드라이브를 읽는 중…</translation>
    </message>
</context>
<context>
    <name>secureEraseWidget</name>
    <message>
        <source>安全擦除</source>
        <translation>보안 삭제</translation>
    </message>
    <message>
        <source>单击【安全擦除】按钮，将永久删除该SSD的所有数据，大约需要10秒</source>
        <translation>[보안 삭제] 버튼을 클릭하면 이 SSD의 모든 데이터가 영구적으로 삭제됩니다. 약 10초가 걸립니다.</translation>
    </message>
    <message>
        <source>正在擦除数据…</source>
        <translation>데이터 삭제 중…</translation>
    </message>
    <message>
        <source>擦除成功</source>
        <translation>삭제 성공</translation>
    </message>
    <message>
        <source>擦除失败</source>
        <translation>삭제 실패</translation>
    </message>
    <message>
        <source>所选磁盘在确认期间发生了变化，未进行擦除，请重新确认</source>
        <translation>확인하는 동안 선택한 디스크가 바뀌었습니다. 삭제하지 않았습니다. 다시 확인하십시오</translation>
    </message>
    <message>
        <source>确定要对%1进行【安全擦除】？该SSD上的所有数据将被删除</source>
        <translation>%1에 대해 [보안 삭제]를 실행하시겠습니까? 이 SSD의 모든 데이터가 삭제됩니다</translation>
    </message>
    <message>
        <source>；擦除将作用于该控制器的所有命名空间，其上的数据也将被删除</source>
        <translation>; 삭제는 이 컨트롤러의 모든 네임스페이스에 적용되며 그 데이터도 삭제됩니다</translation>
    </message>
    <message>
        <source>擦除磁盘%1</source>
        <translation>디스크 %1 지우기</translation>
    </message>
</context>
<context>
    <name>smartWidget</name>
    <message>
        <source>S.M.A.R.T.信息</source>
        <translation>S.M.A.R.T. 정보</translation>
    </message>
    <message>
        <source>复制到剪切板</source>
        <translation>클립보드에 복사</translation>
    </message>
    <message>
        <source>    导出</source>
        <translation>    내보내기</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>저장</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>설명</translation>
    </message>
    <message>
        <source>FlagL</source>
        <translation>플래그(하위)</translation>
    </message>
    <message>
        <source>FlagH</source>
        <translation>플래그(상위)</translation>
    </message>
    <message>
        <source>Attribute</source>
        <translation>현재값</translation>
    </message>
    <message>
        <source>Worst</source>
        <translation>최저값</translation>
    </message>
    <message>
        <source>Raw Attribute Data</source>
        <translation>원시 데이터</translation>
    </message>
    <message>
        <source>RawValue</source>
        <translation>원시 값</translation>
    </message>
    <message>
        <source>数值</source>
        <translation>값</translation>
    </message>
    <message>
        <source>阈值</source>
        <translation>임계값</translation>
    </message>
    <message>
        <source>Excel 文件(*.xlsx *.xls)</source>
        <translation>Excel 파일(*.xlsx *.xls)</translation>
    </message>
    <message>
        <source>%1 已存在，是否替换？</source>
        <translation>%1 파일이 이미 있습니다. 바꾸시겠습니까?</translation>
    </message>
    <message>
        <source>导出失败：无法写入 %1</source>
        <translation>내보내기 실패: %1에 쓸 수 없습니다</translation>
    </message>
    <message>
        <source>已导出到：%1</source>
        <translation>내보낸 위치: %1</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>모델</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>일련 번호</translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation>펌웨어 버전</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>날짜</translation>
    </message>
    <message>
        <source>严重警告</source>
        <translation>치명적 경고</translation>
    </message>
    <message>
        <source>磁盘报告的严重问题，每一位代表一种；0 表示没有</source>
        <translation>드라이브가 보고하는 심각한 문제, 비트마다 한 가지이며 0이면 없음</translation>
    </message>
    <message>
        <source>综合温度</source>
        <translation>종합 온도</translation>
    </message>
    <message>
        <source>磁盘整体的温度</source>
        <translation>드라이브 전체의 온도</translation>
    </message>
    <message>
        <source>可用备用空间</source>
        <translation>사용 가능한 예비 공간</translation>
    </message>
    <message>
        <source>剩余的备用块占比，用于替换损坏的块</source>
        <translation>손상된 블록을 대체할 남은 예비 블록의 비율</translation>
    </message>
    <message>
        <source>可用备用空间阈值</source>
        <translation>사용 가능한 예비 공간 임계값</translation>
    </message>
    <message>
        <source>可用备用空间低于此值时磁盘发出警告</source>
        <translation>예비 공간이 이 값보다 낮으면 드라이브가 경고함</translation>
    </message>
    <message>
        <source>已用寿命百分比</source>
        <translation>수명 사용률</translation>
    </message>
    <message>
        <source>已用掉的额定寿命，可超过 100</source>
        <translation>사용한 정격 수명, 100을 넘을 수 있음</translation>
    </message>
    <message>
        <source>耐久组严重警告汇总</source>
        <translation>내구성 그룹 치명적 경고 요약</translation>
    </message>
    <message>
        <source>读取的数据单元</source>
        <translation>읽은 데이터 단위</translation>
    </message>
    <message>
        <source>主机读取的数据量</source>
        <translation>호스트가 읽은 데이터 양</translation>
    </message>
    <message>
        <source>写入的数据单元</source>
        <translation>쓴 데이터 단위</translation>
    </message>
    <message>
        <source>主机写入的数据量</source>
        <translation>호스트가 쓴 데이터 양</translation>
    </message>
    <message>
        <source>主机读取命令数</source>
        <translation>호스트 읽기 명령 수</translation>
    </message>
    <message>
        <source>主机写入命令数</source>
        <translation>호스트 쓰기 명령 수</translation>
    </message>
    <message>
        <source>控制器忙碌时间</source>
        <translation>컨트롤러 사용 시간</translation>
    </message>
    <message>
        <source>控制器处理命令的时间（分钟）</source>
        <translation>컨트롤러가 명령을 처리한 시간(분)</translation>
    </message>
    <message>
        <source>通电次数</source>
        <translation>전원 켜짐 횟수</translation>
    </message>
    <message>
        <source>磁盘通电的次数</source>
        <translation>드라이브 전원이 켜진 횟수</translation>
    </message>
    <message>
        <source>通电时间</source>
        <translation>전원 켜짐 시간</translation>
    </message>
    <message>
        <source>磁盘通电的总时间（小时）</source>
        <translation>드라이브 전원이 켜져 있던 총 시간(시간)</translation>
    </message>
    <message>
        <source>不安全关机次数</source>
        <translation>비정상 종료 횟수</translation>
    </message>
    <message>
        <source>未正常通知磁盘就断电的次数</source>
        <translation>드라이브에 알리지 않고 전원이 끊긴 횟수</translation>
    </message>
    <message>
        <source>介质和数据完整性错误</source>
        <translation>미디어 및 데이터 무결성 오류</translation>
    </message>
    <message>
        <source>无法恢复的数据错误；不为 0 时应备份数据</source>
        <translation>복구할 수 없는 데이터 오류, 0이 아니면 데이터를 백업하세요</translation>
    </message>
    <message>
        <source>错误信息日志条目数</source>
        <translation>오류 정보 로그 항목 수</translation>
    </message>
    <message>
        <source>磁盘错误日志中记录的条目总数</source>
        <translation>드라이브 오류 로그에 기록된 항목의 총수</translation>
    </message>
    <message>
        <source>超过警告温度的时间</source>
        <translation>경고 온도 초과 시간</translation>
    </message>
    <message>
        <source>温度高于警告阈值的时间（分钟）</source>
        <translation>온도가 경고 임계값보다 높았던 시간(분)</translation>
    </message>
    <message>
        <source>超过临界温度的时间</source>
        <translation>임계 온도 초과 시간</translation>
    </message>
    <message>
        <source>温度高于临界阈值的时间（分钟）</source>
        <translation>온도가 임계 온도보다 높았던 시간(분)</translation>
    </message>
    <message>
        <source>温控降速 1 次数</source>
        <translation>온도 관리 1단계 전환 횟수</translation>
    </message>
    <message>
        <source>温控降速 2 次数</source>
        <translation>온도 관리 2단계 전환 횟수</translation>
    </message>
    <message>
        <source>温控降速 1 总时间</source>
        <translation>온도 관리 1단계 총 시간</translation>
    </message>
    <message>
        <source>温控降速 2 总时间</source>
        <translation>온도 관리 2단계 총 시간</translation>
    </message>
    <message>
        <source>读取时出现的底层错误率，含义因厂商而异</source>
        <translation>읽기 시의 하위 오류율, 의미는 제조사마다 다름</translation>
    </message>
    <message>
        <source>已重新分配的扇区数；增长说明介质正在损坏</source>
        <translation>재할당된 섹터 수, 늘어나면 미디어가 손상되고 있음</translation>
    </message>
    <message>
        <source>磁盘通电的总时间</source>
        <translation>드라이브 전원이 켜져 있던 총 시간</translation>
    </message>
    <message>
        <source>闪存的磨损均衡（擦写）程度</source>
        <translation>플래시의 마모 평준화(지우기) 정도</translation>
    </message>
    <message>
        <source>纠错也无法恢复的错误数</source>
        <translation>오류 정정으로도 복구하지 못한 오류 수</translation>
    </message>
    <message>
        <source>命令超时的次数，常与连接或供电有关</source>
        <translation>명령 시간 초과 횟수, 연결이나 전원 문제인 경우가 많음</translation>
    </message>
    <message>
        <source>磁盘的温度</source>
        <translation>드라이브 온도</translation>
    </message>
    <message>
        <source>等待重新映射的不稳定扇区数</source>
        <translation>재할당을 기다리는 불안정한 섹터 수</translation>
    </message>
    <message>
        <source>离线扫描发现的无法校正的扇区数</source>
        <translation>오프라인 검사에서 발견된 수정 불가 섹터 수</translation>
    </message>
    <message>
        <source>接口传输的校验错误，常与数据线有关</source>
        <translation>인터페이스 전송 CRC 오류, 데이터 케이블 문제인 경우가 많음</translation>
    </message>
    <message>
        <source>厂商定义的寿命或温度指示</source>
        <translation>제조사가 정의한 수명 또는 온도 지표</translation>
    </message>
    <message>
        <source>厂商定义的介质磨损或闪存写入量</source>
        <translation>제조사가 정의한 미디어 마모 또는 플래시 쓰기 양</translation>
    </message>
    <message>
        <source>主机写入的总量</source>
        <translation>호스트가 쓴 총량</translation>
    </message>
    <message>
        <source>主机读取的总量</source>
        <translation>호스트가 읽은 총량</translation>
    </message>
    <message>
        <source>设备统计</source>
        <translation>장치 통계</translation>
    </message>
    <message>
        <source>错误日志</source>
        <translation>오류 로그</translation>
    </message>
    <message>
        <source>原始值</source>
        <translation>원시 값</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>상태</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>실패</translation>
    </message>
    <message>
        <source>已达阈值</source>
        <translation>임계값 도달</translation>
    </message>
    <message>
        <source>预失效属性的当前值已达到或低于阈值：磁盘可能即将失效</source>
        <translation>사전 고장 특성의 현재값이 임계값 이하임: 드라이브가 곧 고장 날 수 있음</translation>
    </message>
    <message>
        <source>参考属性的当前值已达到或低于阈值</source>
        <translation>참고용 특성의 현재값이 임계값 이하임</translation>
    </message>
    <message>
        <source>温度传感器 %1</source>
        <translation>온도 센서 %1</translation>
    </message>
    <message>
        <source>该传感器的温度；磁盘没有此传感器时为空</source>
        <translation>이 센서의 온도, 드라이브에 센서가 없으면 비어 있음</translation>
    </message>
    <message>
        <source>此磁盘不提供</source>
        <translation>이 드라이브는 제공하지 않음</translation>
    </message>
    <message>
        <source>%1 个扇区（%2）</source>
        <translation>%1개 섹터(%2)</translation>
    </message>
    <message>
        <source>通电时间：%1 小时</source>
        <translation>전원 켜짐 시간: %1시간</translation>
    </message>
    <message>
        <source>写入：%1</source>
        <translation>쓰기: %1</translation>
    </message>
    <message>
        <source>读取：%1</source>
        <translation>읽기: %1</translation>
    </message>
    <message>
        <source>报告的无法校正错误：%1</source>
        <translation>보고된 수정 불가 오류: %1</translation>
    </message>
    <message>
        <source>当前温度：%1℃</source>
        <translation>현재 온도: %1℃</translation>
    </message>
    <message>
        <source>已用耐久百分比：%1%</source>
        <translation>내구성 사용률: %1%</translation>
    </message>
    <message>
        <source>磁盘没有给出已知的统计项</source>
        <translation>드라이브가 알려진 통계 항목을 제공하지 않음</translation>
    </message>
    <message>
        <source>没有记录的错误</source>
        <translation>기록된 오류 없음</translation>
    </message>
    <message>
        <source>最新的 %1 条记录</source>
        <translation>최근 항목 %1개</translation>
    </message>
    <message>
        <source>共记录 %1 个错误，最新的 %2 条如下</source>
        <translation>총 %1건의 오류 기록, 최근 %2건</translation>
    </message>
    <message>
        <source>错误计数</source>
        <translation>오류 번호</translation>
    </message>
    <message>
        <source>队列</source>
        <translation>큐</translation>
    </message>
    <message>
        <source>命令 ID</source>
        <translation>명령 ID</translation>
    </message>
    <message>
        <source>LBA</source>
        <translation>LBA</translation>
    </message>
    <message>
        <source>通电时间（小时）</source>
        <translation>전원 켜짐 시간(시간)</translation>
    </message>
    <message>
        <source>命令</source>
        <translation>명령</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>오류</translation>
    </message>
    <message>
        <source>最高温度：%1℃</source>
        <translation>최고 온도: %1℃</translation>
    </message>
    <message>
        <source>最低温度：%1℃</source>
        <translation>최저 온도: %1℃</translation>
    </message>
    <message>
        <source>该磁盘没有可显示的 S.M.A.R.T. 数据</source>
        <translation>이 디스크에는 표시할 S.M.A.R.T. 데이터가 없습니다</translation>
    </message>
    <message>
        <source>自检</source>
        <translation>자가 진단</translation>
    </message>
</context>
<context>
    <name>sysInfoWidget</name>
    <message>
        <source>系统信息</source>
        <translation>시스템 정보</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>내보내기</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>저장</translation>
    </message>
    <message>
        <source>Excel 文件(*.xlsx *xls)</source>
        <translation>Excel 파일(*.xlsx *xls)</translation>
    </message>
    <message>
        <source>导出失败：%1</source>
        <translation>내보내기 실패: %1</translation>
    </message>
</context>
<context>
    <name>updateWidget</name>
    <message>
        <source>更新升级</source>
        <translation>업데이트</translation>
    </message>
    <message>
        <source>软件更新</source>
        <translation>소프트웨어 업데이트</translation>
    </message>
    <message>
        <source>当前版本：%1</source>
        <translation>현재 버전: %1</translation>
    </message>
    <message>
        <source>更新软件下载地址：</source>
        <translation>새 버전 다운로드: </translation>
    </message>
    <message>
        <source>固件更新</source>
        <translation>펌웨어 업데이트</translation>
    </message>
    <message>
        <source>当前版本</source>
        <translation>현재 버전</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>모델</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>일련 번호</translation>
    </message>
    <message>
        <source>选择升级文件</source>
        <translation>펌웨어 파일 선택</translation>
    </message>
    <message>
        <source>型号: </source>
        <translation>모델: </translation>
    </message>
    <message>
        <source>序列号: </source>
        <translation>일련 번호: </translation>
    </message>
    <message>
        <source>当前版本: </source>
        <translation>현재 버전: </translation>
    </message>
    <message>
        <source>File(*.bin)</source>
        <translation>펌웨어 이미지 (*.bin)</translation>
    </message>
    <message>
        <source>打开升级bin文件失败</source>
        <translation>펌웨어 파일을 열 수 없습니다</translation>
    </message>
    <message>
        <source>磁盘正被其他任务占用（例如迁移正在读取它），未写入任何内容</source>
        <translation>다른 작업(예: 이 디스크를 읽는 마이그레이션)이 디스크를 사용 중입니다. 아무것도 쓰지 않았습니다</translation>
    </message>
    <message>
        <source>打开磁盘失败</source>
        <translation>디스크를 열 수 없습니다</translation>
    </message>
    <message>
        <source>升级成功</source>
        <translation>업데이트에 성공했습니다</translation>
    </message>
    <message>
        <source>在Linux上，新版本由系统的软件包管理器提供（例如 sudo apt update &amp;&amp; sudo apt upgrade）</source>
        <translation>Linux에서는 새 버전이 시스템의 패키지 관리자를 통해 제공됩니다(예: sudo apt update &amp;&amp; sudo apt upgrade)</translation>
    </message>
    <message>
        <source>文件太短，不是固件文件</source>
        <translation>파일이 너무 짧아 펌웨어 파일이 아닙니다</translation>
    </message>
    <message>
        <source>固件文件的校验和错误：文件已损坏或不是固件文件</source>
        <translation>펌웨어 파일의 체크섬이 올바르지 않습니다. 파일이 손상되었거나 펌웨어 파일이 아닙니다</translation>
    </message>
    <message>
        <source>固件文件适用于其他硬件：其信息块与磁盘的不一致（控制器标识、硬件参数）</source>
        <translation>다른 하드웨어용 펌웨어 파일입니다. 정보 블록이 디스크와 일치하지 않습니다(컨트롤러 식별자, 하드웨어 값)</translation>
    </message>
    <message>
        <source>新固件版本%1与磁盘当前的版本%2不匹配：前七个字符必须相同，最后一个字符不能更小</source>
        <translation>새 펌웨어 버전 %1이(가) 디스크의 현재 버전 %2과(와) 맞지 않습니다. 앞의 일곱 글자가 같아야 하고 마지막 글자는 더 작으면 안 됩니다</translation>
    </message>
    <message>
        <source>该磁盘不是本厂商的磁盘，或其信息块没有已知的固件系列</source>
        <translation>이 디스크는 제조사의 디스크가 아니거나 정보 블록에 알려진 펌웨어 계열이 없습니다</translation>
    </message>
    <message>
        <source>文件名中没有新固件版本（文件名的第9至16个字符）</source>
        <translation>파일 이름에 새 펌웨어 버전이 없습니다(파일 이름의 9~16번째 글자)</translation>
    </message>
    <message>
        <source>升级失败：%1</source>
        <translation>업데이트 실패: %1</translation>
    </message>
    <message>
        <source>文件是空的</source>
        <translation>파일이 비어 있습니다</translation>
    </message>
    <message>
        <source>文件大于32 MiB，不能写入磁盘</source>
        <translation>파일이 32 MiB보다 커서 디스크에 쓸 수 없습니다</translation>
    </message>
    <message>
        <source>将固件文件%1（版本%2）写入%3，当前固件版本%4？写入过程中断电或拔出磁盘可能使其无法使用。</source>
        <translation>펌웨어 파일 %1(버전 %2)을(를) %3에 쓰시겠습니까? 현재 펌웨어 버전은 %4입니다. 쓰는 도중 전원이 꺼지거나 디스크를 분리하면 디스크를 사용할 수 없게 될 수 있습니다.</translation>
    </message>
    <message>
        <source>更新固件</source>
        <translation>펌웨어 업데이트</translation>
    </message>
    <message>
        <source>磁盘没有接受固件（状态%1）</source>
        <translation>디스크가 펌웨어를 받아들이지 않았습니다(상태 %1)</translation>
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
        <translation>물리 디스크 %1 %2</translation>
    </message>
</context>
<context>
    <name>wComboBoxItems</name>
    <message>
        <source>物理磁盘%1 %2</source>
        <translation>물리 디스크 %1 %2</translation>
    </message>
</context>
<context>
    <name>wMessageDialog</name>
    <message>
        <source>取消</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>확인</translation>
    </message>
</context>
<context>
    <name>wRoundProgressBar</name>
    <message>
        <source>正在迁移...</source>
        <translation>이전 중...</translation>
    </message>
</context>
<context>
    <name>work</name>
    <message>
        <source>擦除会作用于该SSD控制器上的所有命名空间，其中的物理磁盘%1是系统盘，不能进行安全擦除</source>
        <translation>이 지우기는 SSD 컨트롤러의 모든 네임스페이스에 적용되며, 그중 물리 디스크 %1은(는) 시스템 디스크이므로 보안 지우기를 할 수 없습니다.</translation>
    </message>
    <message>
        <source>擦除会作用于该SSD控制器上的所有命名空间，其中物理磁盘%1的分区%2正在使用中，请先卸载该分区</source>
        <translation>이 지우기는 SSD 컨트롤러의 모든 네임스페이스에 적용되며, 그중 물리 디스크 %1의 파티션 %2이(가) 사용 중입니다. 먼저 이 파티션을 마운트 해제하십시오.</translation>
    </message>
    <message>
        <source>分区 %1 正在使用中，请先卸载该SSD上的所有分区</source>
        <translation>파티션 %1이(가) 사용 중입니다. 먼저 이 SSD의 모든 파티션을 마운트 해제하십시오.</translation>
    </message>
    <message>
        <source>擦除失败，且该SSD的安全密码未能解除，下次通电后可能被锁定</source>
        <translation>삭제에 실패했으며 이 SSD의 보안 암호를 해제하지 못했습니다. 다음 전원 투입 시 잠길 수 있습니다.</translation>
    </message>
    <message>
        <source>测试程序报告的结果不可能达到（%1 MB/s），已视为失败</source>
        <translation>벤치마크 프로그램이 불가능한 결과(%1 MB/s)를 보고했습니다. 이 실행은 실패로 처리됩니다.</translation>
    </message>
    <message>
        <source>无法创建测试文件 %1：%2</source>
        <translation>테스트 파일 %1을(를) 만들 수 없습니다: %2</translation>
    </message>
    <message>
        <source>测试文件所在的文件系统不支持直接读写（%1）</source>
        <translation>테스트 파일이 있는 파일 시스템이 직접 입출력을 지원하지 않습니다(%1).</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>메모리가 부족합니다.</translation>
    </message>
    <message>
        <source>无法写入测试文件 %1：%2</source>
        <translation>테스트 파일 %1에 쓸 수 없습니다: %2</translation>
    </message>
    <message>
        <source>无法创建测试结果的共享内存：%1</source>
        <translation>테스트 결과용 공유 메모리를 만들 수 없습니다: %1</translation>
    </message>
    <message>
        <source>无法启动测试程序 %1：%2</source>
        <translation>벤치마크 프로그램 %1을(를) 시작할 수 없습니다: %2</translation>
    </message>
    <message>
        <source>测试程序在 %1 秒内没有结束，已被终止</source>
        <translation>벤치마크 프로그램이 %1초 안에 끝나지 않아 중지되었습니다.</translation>
    </message>
    <message>
        <source>测试程序被信号 %1 终止</source>
        <translation>벤치마크 프로그램이 신호 %1에 의해 종료되었습니다.</translation>
    </message>
    <message>
        <source>测试程序运行失败（退出码 %1）</source>
        <translation>벤치마크 프로그램이 실패했습니다(종료 코드 %1).</translation>
    </message>
    <message>
        <source>测试程序没有报告结果</source>
        <translation>벤치마크 프로그램이 결과를 보고하지 않았습니다.</translation>
    </message>
    <message>
        <source>测试没有测得任何结果：%1</source>
        <translation>테스트에서 아무것도 측정하지 못했습니다: %1</translation>
    </message>
    <message>
        <source>该SSD的接口类型不支持安全擦除（只支持SATA、USB转SATA、NVMe和USB转NVMe的SSD）</source>
        <translation>이 종류의 드라이브는 보안 삭제를 지원하지 않습니다(SATA, USB-SATA, NVMe 및 USB-NVMe SSD만 지원).</translation>
    </message>
    <message>
        <source>该SSD不响应识别命令，不支持安全擦除</source>
        <translation>이 SSD가 식별 명령에 응답하지 않아 보안 삭제를 지원하지 않습니다.</translation>
    </message>
    <message>
        <source>该SSD不提供安全擦除（既不支持清除（Sanitize）也不支持格式化（Format NVM））</source>
        <translation>이 드라이브는 보안 삭제를 제공하지 않습니다(Sanitize도 Format NVM도 지원하지 않음).</translation>
    </message>
    <message>
        <source>本系统无法向该SSD发送安全擦除所需的NVMe命令</source>
        <translation>이 시스템은 보안 삭제에 필요한 NVMe 명령을 이 SSD에 보낼 수 없습니다.</translation>
    </message>
    <message>
        <source>该SSD仍在执行清除（已完成%1%），擦除尚未完成，请勿断电，稍后再查看</source>
        <translation>SSD가 아직 Sanitize를 실행 중입니다(%1% 완료). 삭제가 아직 끝나지 않았습니다. 전원을 끄지 말고 나중에 다시 확인하십시오.</translation>
    </message>
    <message>
        <source>该SSD不支持ATA安全功能，无法进行安全擦除</source>
        <translation>이 SSD는 보안 삭제에 필요한 ATA 보안 기능을 지원하지 않습니다.</translation>
    </message>
    <message>
        <source>该SSD的安全功能已冻结，无法擦除。通常的解决办法：让电脑睡眠后再唤醒，或拔下SSD后重新插上，然后再试</source>
        <translation>이 SSD의 보안 기능이 고정(frozen)되어 있어 삭제를 거부합니다. 일반적인 해결 방법: 컴퓨터를 절전 모드로 전환했다가 다시 깨우거나, SSD를 뽑았다가 다시 연결한 후 다시 시도하십시오.</translation>
    </message>
    <message>
        <source>该SSD已被密码锁定，无法擦除。请先用它的密码解锁</source>
        <translation>이 SSD는 암호로 잠겨 있어 삭제할 수 없습니다. 먼저 그 암호로 잠금을 해제하십시오.</translation>
    </message>
    <message>
        <source>该SSD已设置安全密码，无法擦除。请先用它的密码解除安全密码</source>
        <translation>이 SSD에는 보안 암호가 설정되어 있어 삭제할 수 없습니다. 먼저 그 암호로 보안 암호를 해제하십시오.</translation>
    </message>
    <message>
        <source>擦除失败</source>
        <translation>삭제에 실패했습니다.</translation>
    </message>
    <message>
        <source>系统盘不能进行安全擦除</source>
        <translation>시스템 디스크는 보안 삭제할 수 없습니다</translation>
    </message>
    <message>
        <source>没有可用空间足够的已挂载分区</source>
        <translation>여유 공간이 충분한 마운트된 파티션이 없습니다</translation>
    </message>
</context>
</TS>
