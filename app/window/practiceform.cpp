#include "practiceform.h"

#include "accessibleupdatefilter.h"
#include "buildsettings.h"
#include "desktoplanguage.h"
#include "echolabel.h"
#include "flatbutton.h"
#include "focusmark.h"
#include "fonts.h"
#include "formlayout.h"
#include "keyboardlayout.h"
#include "labeltext.h"
#include "optionbutton.h"
#include "panelframe.h"
#include "passageaccessible.h"
#include "passagebox.h"
#include "picturebox.h"
#include "pictures.h"
#include "qtext.h"
#include "scoredisplays.h"
#include "twips.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace riderar {

namespace {

constexpr int minuteMilliseconds = 60000;

// What a screen reader says of the controls whose captions do not tell it, in the desktop's
// language.
// The passage box's name stands before the line on a braille display: short, so that the line
// has the room. Its role says that it is read-only.
constexpr Phrase passageName{u"短文", u"Passage"};
constexpr Phrase passageDescription{
    u"请照这段短文输入，下一个要输入的字符以高亮显示。Alt+S 开始新练习。",
    u"Type this passage. The next character to type is highlighted. Alt+S starts a new one."};
// The window's title and the warning as a screen reader reads them: an English voice cannot say
// the Chinese captions, so on an English desktop they are named in English.
// In Chinese they are the captions themselves.
constexpr std::u16string_view windowEnglishName = u"Riderar typing practice";
constexpr std::u16string_view warningEnglishName = u"Typing practice Ver 1.0";
constexpr std::u16string_view warningEnglishPrompt =
    u"Please type exactly what you see above, every space and line end included.";
constexpr Phrase warningClosing{u"按回车键关闭。", u"Press Enter to close."};
constexpr Phrase echoName{u"您的输入", u"What you typed"};
constexpr Phrase echoDescription{u"显示您已经输入的字符。",
                                 u"Shows the characters you have typed."};
constexpr Phrase stopwatchName{u"秒表", u"Stopwatch"};
constexpr Phrase upperEnterDescription{u"%1 键的上半部分", u"Upper part of the %1 key"};

// Keys(14) is the caption-less upper part of the Enter key, Keys(13).
constexpr std::int16_t enterIndex = 13;
constexpr std::int16_t upperEnterIndex = 14;

constexpr Qt::WindowFlags formWindowFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

QString formCaption()
{
    // The title, then blanks and the contact address that the build was given; where none was,
    // the title alone: an address that reaches no one is no contact.
    if (contactAddress.empty())
        return qText(formCaptionTitle);
    return qText(formCaptionTitle) + QString(formCaptionBlanks, u' ') + qText(contactAddress);
}

QRect pixelRect(int left, int top, int width, int height)
{
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

QColor resolve(Colour colour, const QPalette &system)
{
    switch (colour.role) {
    case Colour::Role::Rgb:
        return {colour.rgb.red, colour.rgb.green, colour.rgb.blue};
    case Colour::Role::ButtonFace:
        return system.color(QPalette::Button);
    case Colour::Role::ButtonText:
        return system.color(QPalette::ButtonText);
    case Colour::Role::None:
        break;
    }
    return {};
}

// Fills the widget flat with its back colour, where it has one, and writes in its text colour.
void applyColours(QWidget *widget, Colour back, Colour text)
{
    QPalette palette = widget->palette();
    if (back.role != Colour::Role::None) {
        // Buttons fill their background from the button role, other widgets from the window's.
        palette.setColor(widget->backgroundRole(), resolve(back, palette));
        widget->setAutoFillBackground(true);
    }
    if (text.role != Colour::Role::None) {
        const QColor colour = resolve(text, palette);
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::ButtonText, colour);
    }
    widget->setPalette(palette);
}

// A flat button paints its own back colour; the passage box fills from its base.
bool paintsOwnBack(ControlKind kind)
{
    switch (kind) {
    case ControlKind::StartButton:
    case ControlKind::ResetButton:
    case ControlKind::ExitButton:
    case ControlKind::PassageBox:
        return true;
    case ControlKind::Echo:
    case ControlKind::Timer:
    case ControlKind::OptionButton:
    case ControlKind::Label:
    case ControlKind::Picture:
        break;
    }
    return false;
}

// Labels and the echo only show; everything else has its place in the Tab order.
bool takesFocus(ControlKind kind)
{
    return kind != ControlKind::Label && kind != ControlKind::Echo;
}

// The index of a control array member from its name, "Level(2)" giving 2.
int arrayIndex(std::string_view name)
{
    const auto open = name.find('(');
    int index = -1;
    if (open != std::string_view::npos)
        std::from_chars(name.data() + open + 1, name.data() + name.size(), index);
    return index;
}

QFont fontFor(FontChoice choice, const QFont &window)
{
    switch (choice) {
    case FontChoice::SansSerif9_75:
        return sansSerifFont(smallFontPoints);
    case FontChoice::SansSerif18:
        return sansSerifFont(largeFontPoints);
    case FontChoice::Window:
        break;
    }
    return window;
}

// A key button's name is its array's with its index: "Keys(97)", "Key(1)".
QString keyObjectName(const KeySpec &row)
{
    const QLatin1StringView array(row.array == KeyArray::Keys ? "Keys(" : "Key(");
    return array + QString::number(row.index) + u')';
}

std::size_t scoreSlot(ScoreDisplay display)
{
    return static_cast<std::size_t>(display);
}

// A score display's frame's caption names it: "正确单词".
QString scoreCaption(const QLabel *label)
{
    const auto *frame = qobject_cast<const PanelFrame *>(label->parentWidget());
    Q_ASSERT(frame);
    return frame->caption();
}

// A score display is named for a screen reader by its frame's caption and its value,
// "正确单词 12": the value alone would not say which score it is.
void nameScoreDisplay(QLabel *label)
{
    label->setAccessibleName(scoreCaption(label) + u' ' + label->text());
}

std::string_view workingKeyCaption(std::int16_t index)
{
    const auto found = std::find_if(keySpecs.begin(), keySpecs.end(), [index](const KeySpec &row) {
        return row.array == KeyArray::Keys && row.index == index;
    });
    Q_ASSERT(found != keySpecs.end());
    return found->caption;
}

// The upper part of Enter has no caption of its own; a screen reader calls it Enter too.
void nameAsUpperEnter(QWidget *button)
{
    const QString enter = qText(workingKeyCaption(enterIndex));
    button->setAccessibleName(enter);
    button->setAccessibleDescription(upperEnterDescription.in(desktopIsChinese()).arg(enter));
}

// The icon as drawn, and doubled and quadrupled for dense screens and large task bars.
QIcon practiceIcon()
{
    return lazyPngIcon({{QStringLiteral(":/assets/keyboard-icon.png"), QSize(32, 32)},
                        {QStringLiteral(":/data/icons/64x64.png"), QSize(64, 64)},
                        {QStringLiteral(":/data/icons/128x128.png"), QSize(128, 128)}});
}

// A pixel picture keeps its hard edges on a screen of two or three times the density: each of
// its pixels is repeated, where the smooth scaling Qt would apply blurs them.
QPixmap crispPicture(const QString &path, qreal devicePixelRatio)
{
    QPixmap picture = readPng(path);
    const qreal whole = std::floor(devicePixelRatio);
    if (whole < 2)
        return picture;
    QPixmap repeated =
        picture.scaled(picture.size() * whole, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    repeated.setDevicePixelRatio(whole);
    return repeated;
}

} // namespace

PracticeForm::PracticeForm(QWidget *parent) : PracticeForm(nullptr, parent) {}

PracticeForm::PracticeForm(SpeechOutput &output, QWidget *parent) : PracticeForm(&output, parent) {}

PracticeForm::PracticeForm(SpeechOutput *output, QWidget *parent)
    : QWidget(parent, formWindowFlags), m_chineseWords(desktopIsChinese())
{
    setObjectName(QStringLiteral("PracticeForm"));
    setWindowTitle(formCaption());
    // A screen reader says the window's name at the start and after every warning: the title
    // without the run of blanks and the address that follow it in the title bar.
    setAccessibleName(m_chineseWords ? qText(formCaptionTitle) : qText(windowEnglishName));
    setWindowIcon(practiceIcon());
    setFont(windowFont());
    setFixedSize(twipsToPixels(formClientWidthTwips), twipsToPixels(formClientHeightTwips));
    applyColours(this, formBackColour, noColour);

    buildFrames();
    TabStops tabStops;
    buildControls(tabStops);
    buildKeyboard(tabStops);
    setTabOrder(std::move(tabStops));
    connectEvents();
    prepareSpeech(output);

    m_engine.load();
}

PracticeForm::~PracticeForm() = default;

QWidget *PracticeForm::container(std::string_view name)
{
    if (name.empty())
        return this;
    auto *frame = findChild<PanelFrame *>(qText(name));
    Q_ASSERT(frame);
    return frame;
}

void PracticeForm::buildFrames()
{
    for (const FrameSpec &row : frameSpecs) {
        auto *frame = new PanelFrame(qText(row.caption), container(row.container));
        frame->setObjectName(qText(row.name));
        frame->setGeometry(pixelRect(row.left, row.top, row.width, row.height));
        applyColours(frame, row.back, row.text);
        frame->setAutoFillBackground(false); // it fills itself flat as it paints
    }
    // The echo's frame covers the top of the function row's separators.
    container("Frame3(0)")->raise();
}

void PracticeForm::buildControls(TabStops &tabStops)
{
    m_levelGroup = new QButtonGroup(this);
    for (const ControlSpec &row : controlSpecs) {
        QWidget *widget = buildControl(row, container(row.container));
        if (!widget)
            continue; // the timer, which has no place on the screen
        widget->setObjectName(qText(row.name));
        widget->setGeometry(pixelRect(row.left, row.top, row.width, row.height));
        widget->setFont(fontFor(row.font, font()));
        applyColours(widget, paintsOwnBack(row.kind) ? noColour : row.back, row.text);
        if (takesFocus(row.kind))
            tabStops.emplace_back(row.tab, widget);
    }
}

QWidget *PracticeForm::buildControl(const ControlSpec &row, QWidget *parent)
{
    switch (row.kind) {
    case ControlKind::PassageBox:
        return m_passageBox = buildPassageBox(row, parent);
    case ControlKind::Echo:
        return m_echo = buildEcho(parent);
    case ControlKind::Timer:
        m_minuteTimer = buildMinuteTimer(row, parent);
        return nullptr;
    case ControlKind::OptionButton:
        return buildLevelOption(row, parent);
    case ControlKind::StartButton:
        return m_startButton = buildCommandButton(row, parent);
    case ControlKind::ResetButton:
        return m_resetButton = buildCommandButton(row, parent);
    case ControlKind::ExitButton:
        return m_exitButton = buildCommandButton(row, parent);
    case ControlKind::Label:
        return buildLabel(row, parent);
    case ControlKind::Picture:
        return buildPicture(row, parent);
    }
    return nullptr;
}

PassageBox *PracticeForm::buildPassageBox(const ControlSpec &row, QWidget *parent) const
{
    auto *box = new PassageBox(parent);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, resolve(row.back, palette));
    palette.setColor(QPalette::Text, resolve(row.text, palette));
    // Outside the focus the selection looks like the rest of the text.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, resolve(row.back, palette));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, resolve(row.text, palette));
    box->setPalette(palette);
    box->setAccessibleName(passageName.in(m_chineseWords));
    box->setAccessibleDescription(passageDescription.in(m_chineseWords));
    box->setWaitingText(PracticeSpeech::howToStart(m_chineseWords));
    return box;
}

EchoLabel *PracticeForm::buildEcho(QWidget *parent) const
{
    auto *echo = new EchoLabel(parent);
    echo->setAccessibleName(echoName.in(m_chineseWords));
    echo->setAccessibleDescription(echoDescription.in(m_chineseWords));
    return echo;
}

QTimer *PracticeForm::buildMinuteTimer(const ControlSpec &row, QWidget *parent)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(qText(row.name));
    timer->setInterval(minuteMilliseconds);
    timer->setTimerType(Qt::PreciseTimer);
    return timer;
}

OptionButton *PracticeForm::buildLevelOption(const ControlSpec &row, QWidget *parent)
{
    auto *option = new OptionButton(qText(row.caption), parent);
    option->setChecked(row.settings & Selected);
    m_levelGroup->addButton(option, arrayIndex(row.name));
    return option;
}

CommandButton *PracticeForm::buildCommandButton(const ControlSpec &row, QWidget *parent)
{
    return new CommandButton(qText(row.caption), resolve(row.back, parent->palette()), parent);
}

QLabel *PracticeForm::buildLabel(const ControlSpec &row, QWidget *parent)
{
    auto *label = new QLabel(qText(row.caption), parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(((row.settings & Centred) ? Qt::AlignHCenter : Qt::AlignLeft) |
                        Qt::AlignTop);
    label->setWordWrap(row.settings & Wrap);
    if (row.settings & Border) {
        label->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        // A framed label would also indent its text from the top by half an "x", which pushes
        // an 18-point score down onto the lower border; the text starts right inside the border
        // instead.
        label->setIndent(0);
    }
    if (const ScoreSpec *score = scoreSpecOf(row.name)) {
        m_scoreLabels[scoreSlot(score->display)] = label;
        nameScoreDisplay(label);
    }
    return label;
}

PictureBox *PracticeForm::buildPicture(const ControlSpec &row, QWidget *parent) const
{
    auto *picture = new PictureBox(parent);
    picture->setPixmap(crispPicture(qText(row.caption), picture->devicePixelRatioF()));
    picture->setAccessibleName(stopwatchName.in(m_chineseWords));
    return picture;
}

void PracticeForm::buildKeyboard(TabStops &tabStops)
{
    m_keysGroup = new QButtonGroup(this);
    m_keysGroup->setExclusive(false);
    for (const KeySpec &row : keySpecs) {
        auto *button = new FlatButton(qText(row.caption), this);
        const bool working = row.array == KeyArray::Keys;
        button->setObjectName(keyObjectName(row));
        button->setGeometry(pixelRect(row.left, row.top, row.width, row.height));
        tabStops.emplace_back(row.tab, button);
        if (working) {
            m_keys[static_cast<std::size_t>(row.index)] = button;
            m_keysGroup->addButton(button, row.index);
            if (row.index == upperEnterIndex)
                nameAsUpperEnter(button);
        }
    }
}

void PracticeForm::setTabOrder(TabStops tabStops)
{
    std::sort(tabStops.begin(), tabStops.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tabStops.size(); ++i)
        QWidget::setTabOrder(tabStops[i - 1].second, tabStops[i].second);
}

void PracticeForm::connectEvents()
{
    connect(m_passageBox, &PassageBox::keyPressed, this, [this](std::int16_t code) {
        runKeystroke(code, [this, code] { m_engine.keyPress(code); });
    });
    connect(m_keysGroup, &QButtonGroup::idClicked, this, [this](int index) {
        // A key button's index is the code of the key it types.
        runKeystroke(index, [this, index] { m_engine.keyClick(static_cast<std::int16_t>(index)); });
    });
    connect(m_levelGroup, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        if (checked)
            m_engine.levelClick(static_cast<std::int16_t>(index));
    });
    connect(m_startButton, &QPushButton::clicked, this, [this] {
        m_quietUpdates->quietly([this] { m_engine.startClick(); });
        if (m_speech->isSpeaking()) {
            m_passageAnnouncer->markMoved(true);
            m_speech->passageStarted(moment());
        }
    });
    connect(m_resetButton, &QPushButton::clicked, this, [this] {
        m_engine.resetClick();
        m_speech->scoresReset();
    });
    connect(m_exitButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_minuteTimer, &QTimer::timeout, this, [this] { m_engine.minuteTick(); });
}

void PracticeForm::prepareSpeech(SpeechOutput *output)
{
    PassageAccessible::install(m_passageBox);
    m_passageAnnouncer = new PassageAnnouncer(m_passageBox);
    m_speech = output ? new PracticeSpeech(*output, this) : new PracticeSpeech(this);
    m_quietUpdates = new AccessibleUpdateFilter(m_passageBox);
    // The keys that say something on their own work from anywhere in the window: a function
    // key types nothing, so the passage box hands it to no handler.
    // std::invoke, not ->*: g++ 12 with -fsanitize=undefined checks the object of a ->* call
    // through a register it sets on the virtual path only, and the check reads the stack.
    for (const PracticeSpeech::SpokenKey &row : PracticeSpeech::spokenKeys()) {
        m_spokenKeys.push_back(
            new QShortcut(QKeySequence(row.key), this, this,
                          [this, say = row.say] { std::invoke(say, *m_speech, asked()); }));
    }
    connect(m_speech, &PracticeSpeech::flashed, m_passageAnnouncer, &PassageAnnouncer::flash);
    connect(m_speech, &PracticeSpeech::speakingChanged, this, &PracticeForm::followSpeaking);
    followSpeaking(m_speech->isSpeaking());
}

void PracticeForm::followSpeaking(bool speaking)
{
    m_quietUpdates->setEnabled(speaking);
    for (QShortcut *key : m_spokenKeys)
        key->setEnabled(speaking);
}

template <typename Handler> void PracticeForm::runKeystroke(int code, Handler &&handler)
{
    // A keystroke handled inside another handler, through the passage choice's event
    // processing, is said with the one it interrupted.
    if (!m_speech->isSpeaking() || m_engine.nesting() > 0) {
        handler();
        return;
    }
    // Said once the keystroke is done, nested ones included: where it left the passage.
    const int passageBefore = m_passageBox->passagesShown();
    m_speech->keystrokeBegins(moment(), static_cast<char16_t>(code));
    m_quietUpdates->quietly(handler);
    m_passageAnnouncer->markMoved(m_passageBox->passagesShown() != passageBefore);
    m_speech->keystrokeEnded(moment());
}

PracticeMoment PracticeForm::moment() const
{
    return {&m_passageBox->passage(), m_state.caretPos, m_state.wrongCount,
            m_passageBox->passagesShown()};
}

PracticeSpeech::Asked PracticeForm::asked() const
{
    PracticeSpeech::Asked asked{moment(), {}};
    for (const ScoreSpec &score : scoreSpecs) {
        const QLabel *label = m_scoreLabels[scoreSlot(score.display)];
        asked.scores.append({scoreCaption(label), label->text(), score.english, score.display});
    }
    return asked;
}

void PracticeForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window manager activates a new window by itself; without one (a kiosk session, a bare
    // X server) the window would not get the keyboard until clicked. Asking once is enough:
    // the platform carries the request out as soon as the window is on the screen.
    if (!m_activationRequested) {
        m_activationRequested = true;
        activateWindow();
    }
}

bool PracticeForm::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && !m_activated) {
        m_activated = true;
        m_engine.activate();
    }
    return QWidget::event(event);
}

void PracticeForm::closeEvent(QCloseEvent *event)
{
    // Nothing asks the user first. A passage choice under way sees the window closed and
    // stops there, touching no control; the event loop then ends the program.
    m_engine.windowClosed();
    m_minuteTimer->stop();
    QWidget::closeEvent(event);
}

const Text &PracticeForm::echo() const
{
    return m_echo->echo();
}

void PracticeForm::setEcho(Text caption)
{
    m_echo->setEcho(std::move(caption));
    const QString shown = m_echo->text();
    // A screen reader says what the echo is for, then what it shows, as it does for a score.
    const QString name = echoName.in(m_chineseWords);
    m_echo->setAccessibleName(shown.isEmpty() ? name : name + u' ' + shown);
}

Text PracticeForm::passageText() const
{
    return m_passageBox->passage();
}

void PracticeForm::setPassageText(const Text &text)
{
    m_passageBox->setPassage(text);
}

void PracticeForm::focusPassage()
{
    m_passageBox->setFocus(Qt::OtherFocusReason);
}

void PracticeForm::setPassageSelStart(std::int16_t p)
{
    m_passageBox->setSelStart(p);
}

void PracticeForm::setPassageSelLength(std::int16_t n)
{
    m_passageBox->setSelLength(n);
}

void PracticeForm::setMinuteTimerOn(bool on)
{
    // Switching on a running timer keeps its period: the next tick stays where it was due.
    if (!on)
        m_minuteTimer->stop();
    else if (!m_minuteTimer->isActive())
        m_minuteTimer->start();
}

void PracticeForm::setScoreCaption(ScoreDisplay display, const Text &caption)
{
    QLabel *label = m_scoreLabels[scoreSlot(display)];
    const QString value = qText(caption);
    // Most keystrokes leave most scores as they were; their names need no new text then.
    if (value == label->text())
        return;
    label->setText(value);
    nameScoreDisplay(label);
}

bool PracticeForm::setKeyColour(std::int16_t index, KeyColour colour)
{
    if (index < 0 || index > highestKeyIndex)
        return false;
    FlatButton *button = m_keys[static_cast<std::size_t>(index)];
    if (!button)
        return false;
    button->setBackColour(
        colour ? std::optional<QColor>(QColor(colour->red, colour->green, colour->blue))
               : std::nullopt);
    return true;
}

float PracticeForm::secondsSinceMidnight()
{
    return static_cast<float>(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0f;
}

void PracticeForm::processPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void PracticeForm::showMessageBox(const Text &prompt, const Text &title, int)
{
    // The prompt's LF CR is one line break on screen.
    QString shown = qText(prompt);
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    const QString lines = labelLines(shown);
    // What the key that brought the warning did is said before the warning.
    m_speech->keystrokeInterrupted(moment());
    QMessageBox box(QMessageBox::NoIcon, qText(title), lines, QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("WarningBox"));
    // The words for a screen reader, in the desktop's language, with how to close the box. The
    // program says them where no key cuts them; the screen reader, which a key cuts, reads the
    // title alone then. Where the program says nothing, they are the alert's description, which
    // every Orca reads as it opens; and with the screen reader's speech off, part of its name,
    // which a braille display shows with the button that has the focus. Orca 48 cannot find the
    // label's text itself in this toolkit's tree, and Orca 43 would read the label as well, so
    // the label is not named twice.
    const QString words =
        (m_chineseWords ? shown.simplified().remove(u' ') : qText(warningEnglishPrompt)) + u' ' +
        warningClosing.in(m_chineseWords);
    QString name = m_chineseWords ? qText(title) : qText(warningEnglishName);
    const bool said = m_speech->sayWarning(words, m_chineseWords);
    if (!said && m_speech->isSpeaking())
        name += u' ' + words;
    else if (!said)
        box.setAccessibleDescription(words);
    box.setAccessibleName(name);
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        label->setAccessibleName(QStringLiteral(" "));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // The OK button as a plain one, with the caption of the standard one: the standard one asks
    // the style for its icon, which loads image plugins for a picture that is then not shown.
    QPushButton *ok =
        box.addButton(QCoreApplication::translate("QPlatformTheme", "OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    ringFocusOf(ok);
    box.exec();
    // Typing goes on here. A window manager hands the focus back when the box closes; without
    // one, as on a bare X server or in a kiosk session, the next keys would go to no window.
    if (isVisible())
        activateWindow();
}

} // namespace riderar
