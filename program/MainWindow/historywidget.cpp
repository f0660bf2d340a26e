// SPDX-License-Identifier: GPL-3.0-or-later
#include "historywidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>

#include "platform/autostart.h"
#include "globalmap.h"

using namespace QtCharts;

namespace {

// Shows one drive's stored history as three charts beside a list of events, and lets the user
// accept an event's value. showCurrentDrive() asks DriveHistory for the current drive's view,
// sigLoaded brings the answer to showView(), and redraw() rebuilds labels, charts and list from
// title_, view_ and the chosen range. Times are in seconds since the epoch until redraw() turns
// them into the milliseconds a date axis uses. fill() scales a chart to its line first and then
// places the markers on that scale.
constexpr qint64 kDay = 86400;

// The chart has no owner until the constructor hands it to a QChartView, which takes it over.
QChart *makeChart(const QString &title)
{
    auto *chart = new QChart();
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setVisible(false);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(8);
    return chart;
}

// Replaces the chart's series and axes by one line and the given markers, over [from, to].
void fill(QChart *chart, QLineSeries *line, const QList<QScatterSeries *> &markers, qint64 from, qint64 to,
          const QString &unit)
{
    // removeAllSeries() deletes the old series, but removeAxis() gives the axis back to the
    // caller, hence the delete in the loop.
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->addSeries(line);
    for (QScatterSeries *m : markers) {
        chart->addSeries(m);
    }
    auto *x = new QDateTimeAxis();
    // The 30-day range gets month and day, the 365-day one year and month; for the full history
    // the age of the first reading decides.
    x->setFormat(to - from > 60 * kDay ? QStringLiteral("yyyy-MM") : QStringLiteral("MM-dd"));
    x->setRange(QDateTime::fromSecsSinceEpoch(from, Qt::UTC), QDateTime::fromSecsSinceEpoch(to, Qt::UTC));
    x->setTickCount(7);
    auto *y = new QValueAxis();
    y->setTickCount(3);
    // A printf format of ASCII text: a literal percent sign doubled; other units (℃) go in the
    // axis title.
    if (std::all_of(unit.begin(), unit.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        y->setLabelFormat(QStringLiteral("%.1f ") + QString(unit).replace(QLatin1Char('%'), QStringLiteral("%%")));
    } else {
        y->setLabelFormat(QStringLiteral("%.1f"));
        y->setTitleText(unit);
    }
    // The axes must belong to the chart before a series can be attached to them.
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    double low = 0, high = 0;
    bool any = false;
    for (const QPointF &p : line->points()) {
        low = any ? std::min(low, p.y()) : p.y();
        high = any ? std::max(high, p.y()) : p.y();
        any = true;
    }
    // An empty line gets 0 to 100, which the padding of 10 widens to 0 to 110 before the rounding.
    if (!any) {
        low = 0;
        high = 100;
    }
    // Values from 30 to 50 give a pad of 2 and a range of 28 to 52. A flat line at 40 gets the
    // minimum pad of 1, so the range never has zero height.
    const double pad = std::max(1.0, (high - low) * 0.1);
    y->setRange(std::max(0.0, low - pad), high + pad);
    // This rounds the range outwards, so y->max() is read for the markers only afterwards.
    y->applyNiceNumbers();
    line->attachAxis(x);
    line->attachAxis(y);
    for (QScatterSeries *m : markers) {
        m->attachAxis(x);
        m->attachAxis(y);
        // Markers sit on the chart's top edge, each at its time.
        QList<QPointF> moved;
        for (const QPointF &p : m->points()) {
            moved.append(QPointF(p.x(), y->max()));
        }
        m->replace(moved);
    }
}

// The border has a colour of its own in a scatter series, so both are set. The series is made
// without a parent; the chart that fill() adds it to becomes its owner.
QScatterSeries *markerSeries(const QString &name, const QColor &color, QScatterSeries::MarkerShape shape)
{
    auto *s = new QScatterSeries();
    s->setName(name);
    s->setColor(color);
    s->setBorderColor(color);
    s->setMarkerShape(shape);
    s->setMarkerSize(11);
    return s;
}

} // namespace

historyWidget::historyWidget(DriveHistory *history, QWidget *parent) : QWidget(parent), history_(history)
{
    setObjectName(QStringLiteral("historyWidget"));
    setWindowTitle(tr("磁盘历史"));
    resize(1100, 780);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout();
    titleLab_ = new QLabel(this);
    titleLab_->setStyleSheet(QStringLiteral("font-size: 18px;font-weight: bold;color: #2D2D2D;"));
    top->addWidget(titleLab_, 1);
    top->addWidget(new QLabel(tr("范围"), this));
    range_ = new QComboBox(this);
    range_->addItems({tr("一周"), tr("一个月"), tr("一年"), tr("全部")});
    // The entries follow the order of kRanges in rangeSeconds(). The index is set before the
    // signal is connected, as redraw() would use widgets not yet made.
    range_->setCurrentIndex(1);
    top->addWidget(range_);
    layout->addLayout(top);
    forecastLab_ = new QLabel(this);
    forecastLab_->setWordWrap(true);
    forecastLab_->setStyleSheet(QStringLiteral("font-size: 14px;color: #2D2D2D;"));
    layout->addWidget(forecastLab_);

    lifeChart_ = makeChart(tr("剩余寿命"));
    lifeChart_->legend()->setVisible(true); // the event markers' meaning
    temperatureChart_ = makeChart(tr("温度"));
    writtenChart_ = makeChart(tr("主机写入量"));
    auto *charts = new QHBoxLayout();
    auto *left = new QVBoxLayout();
    for (QChart *chart : {lifeChart_, temperatureChart_, writtenChart_}) {
        auto *view = new QChartView(chart, this);
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumHeight(190);
        left->addWidget(view);
    }
    charts->addLayout(left, 2);
    auto *right = new QVBoxLayout();
    right->addWidget(new QLabel(tr("事件"), this));
    events_ = new QListWidget(this);
    events_->setWordWrap(true);
    events_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    right->addWidget(events_, 1);
    acceptBt_ = new QPushButton(tr("接受此值"), this);
    acceptBt_->setToolTip(tr("在该数值再次增长之前不再通知"));
    acceptBt_->setEnabled(false);
    right->addWidget(acceptBt_);
    charts->addLayout(right, 1);
    layout->addLayout(charts, 1);

    autostart_ = new QCheckBox(tr("登录时在托盘中启动，磁盘变差时通知我"), this);
    // Set before toggled is connected, so that showing the present state does not write it back.
    autostart_->setChecked(autostart::isEnabled());
    layout->addWidget(autostart_);

    connect(range_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &historyWidget::redraw);
    connect(history_, &DriveHistory::sigLoaded, this, &historyWidget::showView);
    // Row -1 means no selection. The kind is read from the role that redraw() stored on the item;
    // a failed self-test cannot be accepted.
    connect(events_, &QListWidget::currentRowChanged, this, [this](int row) {
        const QListWidgetItem *item = row >= 0 ? events_->item(row) : nullptr;
        acceptBt_->setEnabled(item != nullptr && history_->writable() &&
                              item->data(Qt::UserRole + 1).toInt() !=
                                  static_cast<int>(core::EventKind::SelfTestFailed));
    });
    connect(acceptBt_, &QPushButton::clicked, this, &historyWidget::acceptSelected);
    connect(autostart_, &QCheckBox::toggled, this, [this](bool on) {
        QString why;
        // On failure the box goes back to its former state with signals blocked, or this handler
        // would run again for the reverse change. The message stays in the forecast label until
        // the next redraw().
        if (!autostart::setEnabled(on, QCoreApplication::applicationFilePath(), &why)) {
            autostart_->blockSignals(true);
            autostart_->setChecked(!on);
            autostart_->blockSignals(false);
            forecastLab_->setText(tr("无法更改登录时启动：%1").arg(why));
        }
    });
    connect(GlobalMap::instance(), &GlobalMap::sigCurrentDiskChange, this, &historyWidget::showCurrentDrive);
    // A hidden window skips the reload, since mainWidget calls showCurrentDrive() whenever it
    // opens it. mainWidget connected its own handler earlier, so the new readings reach the
    // history before this load.
    connect(GlobalMap::instance(), &GlobalMap::sigRefreshingChange, this, [this](bool refreshing) {
        if (!refreshing && isVisible()) {
            showCurrentDrive();
        }
    });
}

// Any index outside the list, such as the -1 of an empty combo box, counts as the full history.
qint64 historyWidget::rangeSeconds(int index)
{
    static const qint64 kRanges[] = {7 * kDay, 30 * kDay, 365 * kDay, 0};
    return index >= 0 && index < 4 ? kRanges[index] : 0;
}

QString historyWidget::forecastShown() const
{
    return forecastLab_->text();
}

// Without an identified drive the view is dropped and the empty state drawn at once. Otherwise the
// old charts stay until the loaded view arrives; title_ is just stored here and redraw() puts it
// in the label.
void historyWidget::showCurrentDrive()
{
    const GlobalMap *map = GlobalMap::instance();
    const CachedDisk *disk = map->currentDisk();
    if (disk == nullptr || disk->identity.empty()) {
        view_.reset();
        title_ = tr("没有可显示历史的磁盘");
        redraw();
        return;
    }
    title_ = tr("物理磁盘%1（%2）")
                 .arg(map->currentDiskNumber)
                 .arg(QString::fromLatin1(disk->basicInfo.identifyInfo.mn).trimmed());
    history_->load(QString::fromStdString(disk->identity));
}

// The view must not be null. The drive may have changed since load() was called, so the identities
// are compared first.
void historyWidget::showView(std::shared_ptr<const HistoryView> view)
{
    const CachedDisk *disk = GlobalMap::instance()->currentDisk();
    if (disk == nullptr || view->identity.toStdString() != disk->identity) {
        return; // an answer about a drive no longer shown
    }
    view_ = std::move(view);
    redraw();
}

void historyWidget::redraw()
{
    titleLab_->setText(title_);
    events_->clear();
    acceptBt_->setEnabled(false);
    pointsShown_ = 0;
    const qint64 now = core::historyNow();
    const qint64 span = rangeSeconds(range_->currentIndex());
    qint64 from = span > 0 ? now - span : now - kDay;
    if (view_ == nullptr || !view_->problem.isEmpty()) {
        forecastLab_->setText(view_ != nullptr ? view_->problem : QString());
        for (QChart *chart : {lifeChart_, temperatureChart_, writtenChart_}) {
            fill(chart, new QLineSeries(), {}, from, now, QString());
        }
        return;
    }
    // Relies on the readings being in ascending time: one older than the first would be skipped by
    // the loop below.
    if (span == 0 && !view_->readings.empty()) {
        from = view_->readings.front().time;
    }
    forecastLab_->setText(DriveHistory::forecastText(view_->forecast));
    auto *life = new QLineSeries();
    life->setName(tr("剩余寿命（%）"));
    auto *temperature = new QLineSeries();
    temperature->setName(tr("温度（℃）"));
    auto *written = new QLineSeries();
    written->setName(tr("主机写入（TB）"));
    for (const core::Reading &r : view_->readings) {
        if (r.time < from) {
            continue;
        }
        const qreal x = static_cast<qreal>(r.time) * 1000;
        // A value the drive did not report adds no point, rather than a false zero.
        if (r.life) {
            life->append(x, *r.life);
        }
        if (r.temperature) {
            temperature->append(x, *r.temperature);
        }
        if (r.hostBytesWritten) {
            // 2,500,000,000,000 bytes are drawn as 2.5.
            written->append(x, static_cast<double>(*r.hostBytesWritten) / 1e12);
        }
        ++pointsShown_;
    }
    auto *errors = markerSeries(tr("新错误"), QColor(220, 40, 40), QScatterSeries::MarkerShapeCircle);
    auto *rating = markerSeries(tr("评级变化"), QColor(240, 150, 0), QScatterSeries::MarkerShapeRectangle);
    auto *selfTests = markerSeries(tr("自检"), QColor(40, 110, 220), QScatterSeries::MarkerShapeCircle);
    // Walks backwards so that the last stored event heads the list. The range limits the markers
    // only; older events are still listed.
    for (auto it = view_->events.rbegin(); it != view_->events.rend(); ++it) {
        const core::Event &e = *it;
        if (e.time >= from) {
            (e.kind == core::EventKind::HealthDown       ? rating
             : e.kind == core::EventKind::SelfTestFailed ? selfTests
                                                         : errors)
                ->append(static_cast<qreal>(e.time) * 1000, 0);
        }
        auto *item = new QListWidgetItem(
            QDateTime::fromSecsSinceEpoch(e.time, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm  ")) +
            DriveHistory::eventText(e) + (e.notify ? QString() : tr("（已接受）")));
        // acceptSelected() reads the value and kind back from these two roles, so both places must
        // agree on them.
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(e.value));
        item->setData(Qt::UserRole + 1, static_cast<int>(e.kind));
        events_->addItem(item);
    }
    // Failed tests are left out here because the events loop above already marks failures in the
    // same series.
    for (const core::SelfTestRecord &t : view_->selfTests) {
        if (t.time >= from && !t.failed) {
            selfTests->append(static_cast<qreal>(t.time) * 1000, 0);
        }
    }
    fill(lifeChart_, life, {errors, rating, selfTests}, from, now, QStringLiteral("%"));
    fill(temperatureChart_, temperature, {}, from, now, QStringLiteral("℃"));
    fill(writtenChart_, written, {}, from, now, QStringLiteral("TB"));
}

// Works on the drive of the view shown, not on the registry's current one. The list is not edited
// here: the reload after accept() brings a new view to showView().
void historyWidget::acceptSelected()
{
    const QListWidgetItem *item = events_->currentItem();
    if (item == nullptr || view_ == nullptr) {
        return;
    }
    const auto kind = static_cast<core::EventKind>(item->data(Qt::UserRole + 1).toInt());
    history_->accept(view_->identity, kind, item->data(Qt::UserRole).toLongLong());
    history_->load(view_->identity);
}
