#include "AppTestSupport.h"

#include "kairon/windows/InputCellDelegate.h"
#include "kairon/windows/InputListModel.h"
#include "kairon/windows/LabelHost.h"
#include "kairon/windows/activeClockWindow.h"
#include "kairon/windows/mainWindow.h"
#include "platform/InterfaceLoader.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <utility>

using namespace apptest;

namespace {

class MainWindowTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        window = std::make_unique<mainWindow>();
        const QString path
            = platform::Bundle::mainBundle().pathForResource(QStringLiteral("MainMenu.ui"));
        window->setSyncWindow(
            std::unique_ptr<QWidget>(platform::InterfaceLoader::load(path, nullptr)));
        ASSERT_NE(window->allInputsList(), nullptr);
    }

    QModelIndex cell(int row, int column) const { return window->model()->index(row, column); }
    QImage statusImage(int row) const
    {
        return cell(row, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
    }

    // The same interface file without the main window's doings: where the
    // active labels would be without their hosts. Shown beside the window.
    struct PlainCopy
    {
        std::unique_ptr<QWidget> window;
        QLabel *name = nullptr;
        QLabel *time = nullptr;
    };
    PlainCopy showBesidePlainCopy() const
    {
        const QString path
            = platform::Bundle::mainBundle().pathForResource(QStringLiteral("MainMenu.ui"));
        PlainCopy plain { std::unique_ptr<QWidget>(
            platform::InterfaceLoader::load(path, nullptr)) };
        plain.name = plain.window->findChild<QLabel *>(QStringLiteral("activeName"));
        plain.time = plain.window->findChild<QLabel *>(QStringLiteral("activeTime"));
        plain.time->setFont(window->activeTime()->font());
        for (QWidget *w : { window->window(), plain.window.get() }) {
            w->resize(520, 420);
            w->show();
        }
        return plain;
    }
    void showInBoth(const PlainCopy &plain, const QString &name, const QString &time) const
    {
        window->updateActiveName(name, time, 10);
        plain.name->setText(name);
        plain.time->setText(time);
        // A change of size travels up one layout per round of posted events.
        for (int round = 0; round < 6; ++round)
            QCoreApplication::sendPostedEvents();
    }

    std::unique_ptr<mainWindow> window;
};

TEST_F(MainWindowTest, NoInputsGiveOnePlaceholderRowWithARedLightAndNoText)
{
    window->updateList(nullptr);

    ASSERT_EQ(window->model()->rowCount(), 1);
    EXPECT_EQ(statusImage(0), window->redLight().toImage());
    EXPECT_FALSE(cell(0, 1).data(Qt::DisplayRole).isValid());
    EXPECT_TRUE(cell(0, 0).flags() & Qt::ItemIsSelectable);
}

TEST_F(MainWindowTest, LightsFollowTheStatusLevelInTheTableAndTheActiveArea)
{
    const std::vector<std::pair<StatusLevel, const QPixmap *>> cases = {
        { 0, &window->redLight() },  { 1, &window->yellowLight() }, { 10, &window->greenLight() },
        { 2, &window->blueLight() }, { -1, &window->blueLight() },  { 5, &window->blueLight() },
    };
    for (const auto &[level, light] : cases)
        addInput(QStringLiteral("Input %1").arg(level), level);
    for (const auto &[level, light] : cases)
        ASSERT_FALSE(light->isNull()) << "light for level " << level << " did not load";

    window->updateList(nullptr);

    ASSERT_EQ(window->model()->rowCount(), int(cases.size()));
    for (size_t row = 0; row < cases.size(); ++row) {
        const auto &[level, light] = cases[row];
        EXPECT_EQ(statusImage(int(row)), light->toImage()) << "table, level " << level;
        window->updateActiveName(QStringLiteral("name"), QStringLiteral("time"), level);
        EXPECT_EQ(window->activeValid()->pixmap().toImage(), light->toImage())
            << "active area, level " << level;
    }
    EXPECT_NE(window->redLight().toImage(), window->blueLight().toImage());
}

TEST_F(MainWindowTest, ActiveAreaShowsNameAndTime)
{
    window->updateActiveName(QStringLiteral("<none>"), QStringLiteral("<none>"), -1);
    EXPECT_EQ(window->activeName()->text(), QStringLiteral("<none>"));
    EXPECT_EQ(window->activeTime()->text(), QStringLiteral("<none>"));
    EXPECT_EQ(window->activeValid()->pixmap().toImage(), window->blueLight().toImage());
}

// A tree whose resources hold only some of the lights.
class MissingLights : public AppTest
{
protected:
    std::unique_ptr<mainWindow> windowWithLights(const QStringList &lights)
    {
        const QString resources = tree.path() + QStringLiteral("/share/kairon");
        QDir().mkpath(resources);
        QDir().mkpath(tree.path() + QStringLiteral("/bin"));
        for (const QString &light : lights)
            EXPECT_TRUE(QFile::copy(buildRoot() + QStringLiteral("/share/kairon/") + light,
                                    resources + QLatin1Char('/') + light));
        platform::Bundle::setMainBundleRoot(tree.path());
        auto window = std::make_unique<mainWindow>();
        platform::Bundle::setMainBundleRoot(buildRoot());
        return window;
    }
    QTemporaryDir tree;
};

TEST_F(MissingLights, ALightThatFailedToLoadShowsBlue)
{
    auto window
        = windowWithLights({ QStringLiteral("bluelight.png"), QStringLiteral("greenlight.png") });
    EXPECT_EQ(window->lightForStatus(0).toImage(), window->blueLight().toImage());
    EXPECT_EQ(window->lightForStatus(1).toImage(), window->blueLight().toImage());
    EXPECT_EQ(window->lightForStatus(10).toImage(), window->greenLight().toImage());
    EXPECT_FALSE(window->blueLight().isNull());
}

TEST_F(MissingLights, WithoutTheBlueLightTheLightStaysEmpty)
{
    auto window = windowWithLights({});
    EXPECT_TRUE(window->lightForStatus(0).isNull());
    EXPECT_TRUE(window->lightForStatus(2).isNull());
}

TEST_F(MainWindowTest, CellTextIsNameLineBreakTimeThreeSpacesOffset)
{
    auto input = addInput(QStringLiteral("Line In (Left)"), 10);
    input->delta = { 1, 500000 };

    window->updateList(nullptr);
    EXPECT_EQ(cell(0, 1).data().toString(),
              QStringLiteral("Line In (Left)\n01:02:03.04   +00:00:01.15"));

    setDefault(QStringLiteral("syncOffsetFPS"), QStringLiteral("25"));
    window->updateList(nullptr);
    EXPECT_EQ(cell(0, 1).data().toString(),
              QStringLiteral("Line In (Left)\n01:02:03.04   +00:00:01.12"));

    setDefault(QStringLiteral("offsetClock_frames"), false);
    window->updateList(nullptr);
    EXPECT_EQ(cell(0, 1).data().toString(),
              QStringLiteral("Line In (Left)\n01:02:03.04   +00:00:01"));
}

TEST_F(MainWindowTest, NameRunIsBoldOpaqueBlackAndTheRestFixedPitchHalfTransparent)
{
    addInput(QStringLiteral("System Time"), 2);
    window->updateList(nullptr);

    const auto cellText
        = cell(0, 1).data(InputListModel::AttributedTextRole).value<AttributedText>();
    ASSERT_EQ(cellText.runs.size(), 2);
    const QTextLayout::FormatRange &name = cellText.runs[0];
    const QTextLayout::FormatRange &rest = cellText.runs[1];
    EXPECT_EQ(name.start, 0);
    EXPECT_EQ(name.length, 11);
    EXPECT_TRUE(name.format.font().bold());
    EXPECT_EQ(name.format.foreground().color(), QColor(0, 0, 0, 255));
    EXPECT_EQ(rest.start, 11);
    EXPECT_EQ(rest.start + rest.length, cellText.text.size());
    EXPECT_TRUE(rest.format.font().fixedPitch());
    EXPECT_FALSE(rest.format.font().bold());
    EXPECT_NEAR(rest.format.foreground().color().alphaF(), 0.5, 0.01);
    EXPECT_EQ(rest.format.foreground().color().rgb() & 0xffffff, 0u);
    // Two lines fit in a row.
    EXPECT_GE(window->allInputsList()->verticalHeader()->defaultSectionSize(),
              QFontMetrics(name.format.font()).lineSpacing()
                  + QFontMetrics(rest.format.font()).lineSpacing());
}

struct SelectionCase
{
    const char *what;
    int32_t selectedBefore; // -1: none
    int32_t argument;
    int32_t selectedAfter;
    bool selectionChanges;
};

class SetSelectedInput : public MainWindowTest, public testing::WithParamInterface<SelectionCase>
{
};

TEST_P(SetSelectedInput, FollowsTheRules)
{
    const SelectionCase &c = GetParam();
    for (int i = 0; i < 3; ++i)
        addInput(QStringLiteral("Input %1").arg(i), 10);
    window->updateList(nullptr);
    window->setSelectedInput(c.selectedBefore);
    ASSERT_EQ(window->selecedInput(), c.selectedBefore);

    QSignalSpy changes(window->allInputsList()->selectionModel(),
                       &QItemSelectionModel::selectionChanged);
    window->setSelectedInput(c.argument);

    EXPECT_EQ(window->selecedInput(), c.selectedAfter);
    EXPECT_EQ(window->allInputsList()->selectionModel()->selectedRows().size(),
              c.selectedAfter == -1 ? 0 : 1);
    EXPECT_EQ(!changes.isEmpty(), c.selectionChanges);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SetSelectedInput,
    testing::Values(SelectionCase { "same row", 1, 1, 1, false },
                    SelectionCase { "clear", 1, -1, -1, true },
                    SelectionCase { "another row replaces", 0, 2, 2, true },
                    SelectionCase { "from nothing", -1, 0, 0, true },
                    SelectionCase { "one past the last row", 1, 3, 1, false },
                    SelectionCase { "below -1", 1, -2, 1, false },
                    SelectionCase { "clear when nothing is selected", -1, -1, -1, false }),
    [](const testing::TestParamInfo<SelectionCase> &info) { return caseName(info.param.what); });

TEST_F(MainWindowTest, ReloadKeepsTheSelectionAndFollowsTheInputList)
{
    addInput(QStringLiteral("A"), 10);
    auto b = addInput(QStringLiteral("B"), 10);
    window->updateList(nullptr);
    window->setSelectedInput(1);

    auto c = addInput(QStringLiteral("C"), 10);
    window->updateList(nullptr);
    EXPECT_EQ(window->model()->rowCount(), 3);
    EXPECT_EQ(window->selecedInput(), 1);

    manager->removePluginInstance(c);
    manager->removePluginInstance(b);
    window->updateList(nullptr);
    EXPECT_EQ(window->model()->rowCount(), 1);
    EXPECT_EQ(window->selecedInput(), -1);
}

TEST_F(MainWindowTest, NoCellIsEditable)
{
    addInput(QStringLiteral("A"), 10);
    addInput(QStringLiteral("B"), 1);
    window->updateList(nullptr);

    QTableView &table = *window->allInputsList();
    EXPECT_EQ(table.editTriggers(), QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            EXPECT_FALSE(cell(row, column).flags() & Qt::ItemIsEditable);
            EXPECT_TRUE(cell(row, column).flags() & Qt::ItemIsSelectable);
            EXPECT_FALSE(window->model()->setData(cell(row, column), QStringLiteral("x")));
        }
    }
    table.edit(cell(0, 1));
    EXPECT_EQ(table.indexWidget(cell(0, 1)), nullptr);
    EXPECT_TRUE(table.findChildren<QLineEdit *>().isEmpty());
}

TEST_F(MainWindowTest, ReloadAsksEachInputOnceForItsLevel)
{
    auto input = addInput(QStringLiteral("LTC"), 10);
    window->window()->resize(500, 400);
    window->window()->show();
    window->updateList(nullptr);
    window->window()->grab(); // paints every visible cell
    EXPECT_EQ(input->statusQueries, 1);
    window->window()->hide();
}

struct RepaintCase
{
    const char *what;
    std::function<void(FakeInput &first, FakeInput &second)> change;
    std::set<std::pair<int, int>> cells; // (row, column) reported as changed
};

class ReloadRepaints : public MainWindowTest, public testing::WithParamInterface<RepaintCase>
{
};

TEST_P(ReloadRepaints, OnlyTheCellsThatChanged)
{
    auto first = addInput(QStringLiteral("LTC"), 10);
    auto second = addInput(QStringLiteral("System Time"), 2);
    window->updateList(nullptr);
    GetParam().change(*first, *second);

    QSignalSpy changed(window->model(), &QAbstractItemModel::dataChanged);
    window->updateList(nullptr);

    std::set<std::pair<int, int>> cells;
    for (const QList<QVariant> &signal : changed) {
        const auto from = signal[0].value<QModelIndex>();
        const auto to = signal[1].value<QModelIndex>();
        for (int row = from.row(); row <= to.row(); ++row)
            for (int column = from.column(); column <= to.column(); ++column)
                cells.emplace(row, column);
    }
    EXPECT_EQ(cells, GetParam().cells);
    // Every input is still read afresh at every reload.
    EXPECT_EQ(first->statusQueries, 2);
    EXPECT_EQ(second->statusQueries, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReloadRepaints,
    testing::Values(RepaintCase { "nothing", [](FakeInput &, FakeInput &) {}, {} },
                    RepaintCase { "a time",
                                  [](FakeInput &first, FakeInput &) {
                                      first.time = TCMDTime::initWithHour(1, 2, 3, 5, 30, false);
                                  },
                                  { { 0, 1 } } },
                    RepaintCase { "an offset",
                                  [](FakeInput &, FakeInput &second) {
                                      second.delta = { 2, 0 };
                                  },
                                  { { 1, 1 } } },
                    RepaintCase { "a level",
                                  [](FakeInput &, FakeInput &second) { second.setLevel(0); },
                                  { { 1, 0 } } },
                    RepaintCase { "the frames setting",
                                  [](FakeInput &, FakeInput &) {
                                      setDefault(QStringLiteral("offsetClock_frames"), false);
                                  },
                                  { { 0, 1 }, { 1, 1 } } }),
    [](const testing::TestParamInfo<RepaintCase> &info) { return caseName(info.param.what); });

TEST_F(MainWindowTest, ACellRedrawnAfterItsTimeChangedLooksAsIfDrawnAfresh)
{
    auto input = addInput(QStringLiteral("LTC"), 10);
    QWidget &shown = *window->window();
    shown.resize(500, 400);
    shown.show();
    const auto table
        = [](mainWindow &w) { return w.allInputsList()->viewport()->grab().toImage(); };
    window->updateList(nullptr);
    const QImage before = table(*window);

    input->time = TCMDTime::initWithHour(1, 2, 3, 5, 30, false);
    input->delta = { -3, 250000 };
    window->updateList(nullptr);
    const QImage after = table(*window);

    mainWindow fresh;
    const QString path
        = platform::Bundle::mainBundle().pathForResource(QStringLiteral("MainMenu.ui"));
    fresh.setSyncWindow(std::unique_ptr<QWidget>(platform::InterfaceLoader::load(path, nullptr)));
    fresh.window()->resize(500, 400);
    fresh.window()->show();
    fresh.updateList(nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, table(fresh));
    fresh.window()->hide();
    shown.hide();
}

TEST_F(MainWindowTest, ActiveTimeOfTheSameWidthIsRepaintedWithoutLayingOutTheWindowAgain)
{
    const PlainCopy copy = showBesidePlainCopy();
    const std::unique_ptr<QWidget> &plain = copy.window;
    QLabel *plainName = copy.name;
    QLabel *plainTime = copy.time;
    QWidget &shown = *window->window();
    const auto showBoth
        = [&](const QString &name, const QString &time) { showInBoth(copy, name, time); };
    const auto place = [](QLabel *label) {
        return QRect(label->mapTo(label->window(), QPoint(0, 0)), label->size());
    };
    showBoth(QStringLiteral("LTC"), QStringLiteral("01:02:03.04"));
    EXPECT_EQ(place(window->activeTime()), place(plainTime));
    // Tab goes through the controls in the same order.
    const auto tabOrder = [](QWidget &top) {
        QStringList names;
        QWidget *w = &top;
        do {
            if (w->focusPolicy() & Qt::TabFocus)
                names << w->objectName();
            w = w->nextInFocusChain();
        } while (w && w != &top);
        return names;
    };
    EXPECT_EQ(tabOrder(shown), tabOrder(*plain));

    struct LayoutRequests : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::LayoutRequest;
            return false;
        }
    } requests;
    for (QWidget *w : shown.findChildren<QWidget *>())
        if (w->layout())
            w->installEventFilter(&requests);
    shown.installEventFilter(&requests);

    showBoth(QStringLiteral("LTC"), QStringLiteral("01:02:03.05"));
    EXPECT_EQ(window->activeTime()->text(), QStringLiteral("01:02:03.05"));
    EXPECT_EQ(requests.count, 0);

    // A wider text gets its room, as it would without the host.
    showBoth(QStringLiteral("A much longer name of an input"), QStringLiteral("<none>"));
    EXPECT_GT(requests.count, 0);
    EXPECT_EQ(place(window->activeName()), place(plainName));
    EXPECT_EQ(place(window->activeTime()), place(plainTime));
    EXPECT_GE(window->activeName()->width(), window->activeName()->sizeHint().width());
    for (QWidget *w : { &shown, plain.get() })
        w->hide();
}

TEST_F(AppTest, RelaySendsEveryOutputTheUpdateWithTheShowFramesSetting)
{
    auto first = addOutput();
    auto second = addOutput();
    activeClockWindow relay;
    const auto time = TCMDTime::initWithHour(10, 20, 30, 15, 25, false);

    relay.updateTime(time, { 3, -4 }, QStringLiteral("LTC"), 30, 10);
    setDefault(QStringLiteral("offsetClock_frames"), false);
    relay.updateTime(time, { 3, -4 }, QStringLiteral("LTC"), 30, 10);

    for (const auto &output : { first, second }) {
        ASSERT_EQ(output->updates.size(), 2u);
        EXPECT_EQ(output->updates[0].time, time);
        EXPECT_EQ(output->updates[0].offset.tv_sec, 3);
        EXPECT_EQ(output->updates[0].offset.tv_usec, -4);
        EXPECT_EQ(output->updates[0].name, QStringLiteral("LTC"));
        EXPECT_EQ(output->updates[0].offsetFraction, 30);
        EXPECT_EQ(output->updates[0].status, 10);
        EXPECT_TRUE(output->updates[0].showFrames);
        EXPECT_FALSE(output->updates[1].showFrames);
    }
}

} // namespace

TEST_F(MainWindowTest, ANewActiveTimeRepaintsTheTimeAloneAndLooksAsWithoutItsHost)
{
    const PlainCopy copy = showBesidePlainCopy();
    const std::unique_ptr<QWidget> &plain = copy.window;
    QLabel *plainTime = copy.time;
    QWidget &shown = *window->window();
    const auto showBoth
        = [&](const QString &time) { showInBoth(copy, QStringLiteral("LTC"), time); };
    showBoth(QStringLiteral("01:02:03.04"));
    // The first paints of both windows, and of the table.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();

    struct Paints : QObject
    {
        std::map<QObject *, int> count;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            count[watched] += event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    auto *area = shown.findChild<QWidget *>(QStringLiteral("activeArea"));
    ASSERT_NE(area, nullptr);
    for (QWidget *w : std::initializer_list<QWidget *> { &shown, area, window->activeTime() })
        w->installEventFilter(&paints);
    showBoth(QStringLiteral("01:02:03.05"));
    QCoreApplication::processEvents();
    shown.removeEventFilter(&paints);
    area->removeEventFilter(&paints);
    EXPECT_GE(paints.count[window->activeTime()], 1);
    EXPECT_EQ(paints.count[area], 0);
    EXPECT_EQ(paints.count[&shown], 0);

    // The host's own background is the window's: the time's place looks the
    // same as in the window without hosts.
    const auto placeOf = [](QLabel *label) {
        return QRect(label->mapTo(label->window(), QPoint(0, 0)), label->size());
    };
    ASSERT_EQ(placeOf(window->activeTime()), placeOf(plainTime));
    const QRect place = placeOf(plainTime).adjusted(-2, -2, 2, 2);
    EXPECT_EQ(shown.grab(place).toImage(), plain->grab(place).toImage());
    for (QWidget *w : { &shown, plain.get() })
        w->hide();
}

// A label that counts how often its size is asked for: each time is a layout
// of its text.
class CountingLabel : public QLabel
{
public:
    using QLabel::QLabel;
    QSize sizeHint() const override
    {
        ++asked;
        return QLabel::sizeHint();
    }
    mutable int asked = 0;
};

TEST(LabelHostTest, WorksOutTheLabelsSizeAgainOnlyWhenItCanHaveChanged)
{
    struct Case
    {
        const char *what;
        bool fixedPitch;
        const char *from;
        const char *to;
        bool asksAgain;
    };
    const Case cases[] = {
        { "digits of a fixed-pitch clock", true, "01:02:03.04", "01:02:03.05", false },
        { "every digit at once", true, "09:59:59.29", "10:00:00.00", false },
        { "a sign instead of a digit", true, "+00:00:01.02", "-00:00:01.02", true },
        { "a longer text", true, "01:02:03.04", "101:02:03.04", true },
        { "digits in a proportional font", false, "01:02:03.04", "11:11:11.11", true },
        { "letters", true, "LTC 1", "LTC 2 ", true },
    };
    for (const Case &c : cases) {
        QWidget parent;
        auto *layout = new QVBoxLayout(&parent);
        auto *label = new CountingLabel(QString::fromLatin1(c.from));
        QFont font(QString::fromLatin1(c.fixedPitch ? "DejaVu Sans Mono" : "DejaVu Sans"), 20);
        label->setFont(font);
        ASSERT_EQ(QFontInfo(label->font()).fixedPitch(), c.fixedPitch) << c.what;
        layout->addWidget(label);
        LabelHost *host = LabelHost::wrap(label);
        ASSERT_NE(host, nullptr);
        parent.show();
        QCoreApplication::sendPostedEvents();
        const QSize before = host->sizeHint();
        label->asked = 0;

        label->setText(QString::fromLatin1(c.to));
        for (int round = 0; round < 3; ++round)
            QCoreApplication::sendPostedEvents();

        EXPECT_EQ(label->asked > 0, c.asksAgain) << c.what;
        // Whatever was skipped, the host still wants the label's size.
        EXPECT_EQ(host->sizeHint(), label->sizeHint()) << c.what;
        if (!c.asksAgain) {
            EXPECT_EQ(host->sizeHint(), before) << c.what;
        }
    }
}

TEST_F(MainWindowTest, CellsLookAsTheirTextLaidOutByATextDocument)
{
    // The cells are drawn line by line; a text document, which lays them out
    // more slowly, is the reference for where each line and glyph goes.
    const std::pair<const char *, const char *> cells[] = {
        { "LTC Demo (Left)", "12:34:56.07   -00:00:02.22" },
        { "System Time", "01:02:03.05   +00:00:01.15" },
        { "A name", "" },
    };
    for (const auto &[name, detail] : cells) {
        SCOPED_TRACE(name);
        const QString line = QString::fromLatin1(detail);
        const QStringList parts = line.split(QStringLiteral("   "));
        const AttributedText text = InputListModel::attributedCellText(
            QString::fromLatin1(name), parts.value(0), parts.value(1));
        const QRect cellRect(0, 0, 320, InputCellDelegate::rowHeight() + 6);

        QImage expected(cellRect.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        {
            QTextDocument document;
            document.setDocumentMargin(0);
            QTextCursor cursor(&document);
            for (const QTextLayout::FormatRange &run : text.runs)
                cursor.insertText(text.text.mid(run.start, run.length), run.format);
            QPainter painter(&expected);
            const qreal top
                = std::max<qreal>(0, (cellRect.height() - document.size().height()) / 2);
            painter.translate(InputCellDelegate::kPadding, top);
            document.drawContents(&painter);
        }
        QImage actual(cellRect.size(), QImage::Format_ARGB32_Premultiplied);
        actual.fill(Qt::white);
        {
            QPainter painter(&actual);
            InputCellDelegate::paintText(&painter, cellRect, text, Qt::black);
        }
        EXPECT_EQ(actual, expected);
    }
}

namespace {

// Records the regions a widget is asked to paint.
struct PaintRegions : QObject
{
    std::vector<QRegion> regions;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

} // namespace

TEST_F(MainWindowTest, ATableTickRepaintsTheChangedGlyphsAloneAndLooksAsAWholeRepaint)
{
    std::vector<std::shared_ptr<FakeInput>> inputs;
    for (const char *name : { "Constant Time", "Studio LTC (Left)", "System Time" })
        inputs.push_back(addInput(QString::fromUtf8(name), 10));
    QWidget &shown = *window->window();
    shown.resize(500, 560);
    shown.show();
    window->updateList(nullptr);
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();

    QWidget &viewport = *window->allInputsList()->viewport();
    struct Change
    {
        const char *what;
        int row;
        std::shared_ptr<const TCMDTime> time;
        bool narrow;
    };
    const Change changes[] = {
        { "a frame", 1, TCMDTime::initWithHour(1, 2, 3, 5, 30, false), true },
        { "a carry into the hours", 2, TCMDTime::initWithHour(2, 0, 0, 0, 30, false), true },
        { "a label one digit longer", 0, TCMDTime::initWithHour(100, 2, 3, 4, 30, false), false },
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        inputs[size_t(change.row)]->time = change.time;
        PaintRegions painted;
        viewport.installEventFilter(&painted);
        window->updateList(nullptr);
        QCoreApplication::processEvents();
        viewport.removeEventFilter(&painted);

        const QRect place = window->allInputsList()->visualRect(cell(change.row, 1));
        const QRegion all = std::accumulate(painted.regions.begin(), painted.regions.end(),
                                            QRegion(), std::plus<QRegion>());
        ASSERT_FALSE(all.isEmpty());
        if (change.narrow) {
            EXPECT_LT(all.boundingRect().width(), place.width() / 2);
            EXPECT_LT(all.boundingRect().height(), place.height());
        } else {
            EXPECT_TRUE(all.contains(place));
        }
        // What the partial repaint left on screen is what a whole one draws.
        const auto onScreen
            = [&shown] { return shown.screen()->grabWindow(shown.winId()).toImage(); };
        const QImage afterTick = onScreen();
        viewport.repaint();
        EXPECT_EQ(afterTick, onScreen());
    }
    shown.hide();
}
