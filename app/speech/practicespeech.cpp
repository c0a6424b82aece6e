#include "practicespeech.h"

#include "desktoplanguage.h"
#include "fingers.h"
#include "qtext.h"
#include "screenreaderspeech.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace riderar {

namespace {

struct CharacterName
{
    char16_t character;
    std::u16string_view name;
};

// Characters are named in English in either language, as the screen reader names them when it
// echoes a key in English and as the keys are labelled: these are the keys of an English
// keyboard, and the English names are short enough to be said before the next key at a
// beginner's pace, where the Chinese ones (空格, 逗号, 左圆括号) take two to four times as long.
constexpr CharacterName characterNames[] = {
    {u' ', u"space"},
    {u'!', u"exclaim"},
    {u'"', u"quote"},
    {u'#', u"number"},
    {u'$', u"dollar"},
    {u'%', u"percent"},
    {u'&', u"and"},
    {u'\'', u"apostrophe"},
    {u'(', u"left paren"},
    {u')', u"right paren"},
    {u'*', u"star"},
    {u'+', u"plus"},
    {u',', u"comma"},
    {u'-', u"dash"},
    {u'.', u"dot"},
    {u'/', u"slash"},
    {u':', u"colon"},
    {u';', u"semicolon"},
    {u'<', u"less"},
    {u'=', u"equals"},
    {u'>', u"greater"},
    {u'?', u"question"},
    {u'@', u"at"},
    {u'[', u"left bracket"},
    {u'\\', u"backslash"},
    {u']', u"right bracket"},
    {u'^', u"caret"},
    {u'_', u"underline"},
    {u'`', u"grave"},
    {u'{', u"left brace"},
    {u'|', u"vertical bar"},
    {u'}', u"right brace"},
    {u'~', u"tilde"},
    // The line end: Enter is due.
    {u'\r', u"Enter"},
};

// After a wrong key, "wrong" and the name of what was due, in English, in one message: it must
// be said whole before the learner's next key but one, at a beginner's pace, and the Chinese
// word (错) takes as long as the English word with the name after it.
constexpr std::u16string_view wrongKey = u"wrong";

constexpr Phrase newPassage{u"新短文", u"New passage"};
constexpr Phrase scoresResetPhrase{u"成绩已清零", u"Scores reset"};
// A key typed before any passage is shown.
constexpr Phrase startPhrase{u"按 Alt+S 开始练习", u"Press Alt+S to start"};
// Between the scores said on F2.
constexpr Phrase scoreSeparator{u"，", u", "};
// Between the new passage's words and its first line on a braille display.
constexpr Phrase newPassageColon{u"：", u": "};
// The fingers, in the order of Finger.
constexpr std::array<Phrase, fingerCount> fingerNames{{
    {u"左手小指", u"left little finger"},
    {u"左手无名指", u"left ring finger"},
    {u"左手中指", u"left middle finger"},
    {u"左手食指", u"left index finger"},
    {u"拇指", u"thumb"},
    {u"右手食指", u"right index finger"},
    {u"右手中指", u"right middle finger"},
    {u"右手无名指", u"right ring finger"},
    {u"右手小指", u"right little finger"},
}};
// Shift held by %1 while %2 types the key; the keyboard's key is labelled Shift in either
// language.
constexpr Phrase shiftedFingers{u"%1按住 Shift，%2", u"%1 on Shift, %2"};

// The keys that say something on their own, and what each says.
constexpr std::array<PracticeSpeech::SpokenKey, 3> spokenKeyTable{{
    {Qt::Key_F2, &PracticeSpeech::sayScores},
    {Qt::Key_F3, &PracticeSpeech::sayWhereYouAre},
    {Qt::Key_F4, &PracticeSpeech::sayFinger},
}};

// The character at a passage position; the passage breaks its lines with CR LF, and either half
// stands for the line end. Null past the end.
QChar characterAt(const PracticeMoment &moment)
{
    if (!moment.passage || moment.position < 0 ||
        static_cast<std::size_t>(moment.position) >= moment.passage->size())
        return {};
    const char16_t at = (*moment.passage)[static_cast<std::size_t>(moment.position)];
    return at == u'\n' ? QChar(u'\r') : QChar(at);
}

bool isLineEnd(QChar character)
{
    return character == u'\r';
}

bool isLineBreak(char16_t character)
{
    return character == u'\r' || character == u'\n';
}

bool isWordCharacter(QChar character)
{
    return character.isLetterOrNumber() || character == u'\'';
}

} // namespace

PracticeSpeech::PracticeSpeech(QObject *parent) : QObject(parent), m_chinese(desktopIsChinese())
{
    auto *speech = new ScreenReaderSpeech(this);
    m_output = speech;
    connect(speech, &ScreenReaderSpeech::activeChanged, this, [this](bool active) {
        dropWaiting();
        Q_EMIT speakingChanged(active);
    });
    prepareEchoWait();
}

PracticeSpeech::PracticeSpeech(SpeechOutput &output, QObject *parent)
    : QObject(parent), m_output(&output), m_chinese(desktopIsChinese())
{
    prepareEchoWait();
}

void PracticeSpeech::prepareEchoWait()
{
    m_echoWait.setSingleShot(true);
    connect(&m_echoWait, &QTimer::timeout, this, &PracticeSpeech::handOver);
    // The key's words wait from when it reached the program, not from when the screen reader
    // let the window have it.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installNativeEventFilter(&m_keyArrival);
}

int PracticeSpeech::echoWaitAfter(std::optional<qint64> sinceKey)
{
    if (!sinceKey)
        return echoWaitMs;
    return static_cast<int>(
        std::clamp<qint64>(echoWaitMs - *sinceKey, echoWaitLeastMs, echoWaitMs));
}

PracticeSpeech::~PracticeSpeech() = default;

QString PracticeSpeech::nameOf(QChar character)
{
    if (character.isNull())
        return {};
    const auto found = std::find_if(
        std::begin(characterNames), std::end(characterNames),
        [character](const CharacterName &row) { return row.character == character.unicode(); });
    return found == std::end(characterNames) ? QString(character) : qText(found->name);
}

void PracticeSpeech::say(Lane lane, const QString &text, bool chinese, SpeechPriority priority,
                         bool raisedPitch)
{
    m_output->say(lane, text, chinese ? SpeechLanguage::Chinese : SpeechLanguage::English, priority,
                  raisedPitch);
}

void PracticeSpeech::sayAfterEcho(Words words)
{
    m_waiting.push_back(std::move(words));
    if (!m_echoWait.isActive())
        m_echoWait.start(echoWaitAfter(m_keyArrival.sinceLastPress()));
}

void PracticeSpeech::handOver()
{
    m_echoWait.stop();
    // The server says important words of its clients in the order it queues them, and the
    // lanes are connections of their own: a hint after a cue is held back until the server has
    // queued the cue, so that it is said after the cue, never before it. A busy server may take
    // the connections in any order once it reads again; one that never says it queued the cue
    // is not waited on for long.
    const bool cueUnqueued = m_output->hasUnqueued(Lane::Cue) && m_cueSent.isValid() &&
                             !m_cueSent.hasExpired(cueQueuedWaitMs);
    std::vector<Words> held;
    bool cueSent = false;
    for (Words &words : std::exchange(m_waiting, {})) {
        if ((cueSent || cueUnqueued) && words.lane == Lane::Hint) {
            held.push_back(std::move(words));
            continue;
        }
        if (words.lane == Lane::Cue && !cueSent) {
            cueSent = true;
            m_cueSent.start();
        }
        say(words.lane, words.text, words.chinese, words.priority, words.raisedPitch);
    }
    if (!held.empty()) {
        m_waiting = std::move(held);
        m_echoWait.start(cueLeadMs);
    }
}

void PracticeSpeech::dropWaiting()
{
    m_echoWait.stop();
    m_waiting.clear();
}

void PracticeSpeech::sendCuesDropHints()
{
    // A cue goes now, however soon the next key came. A hint is out of date, and so is a line
    // end not yet begun; one that has begun is let end.
    std::erase_if(m_waiting, [](const Words &words) { return words.lane != Lane::Cue; });
    handOver();
    m_output->cancel(Lane::Hint);
    m_output->cancelUnlessSaying(Lane::LineEnd);
}

void PracticeSpeech::rememberStart(const PracticeMoment &now, char16_t key)
{
    m_key = key;
    m_passageText = now.passage ? *now.passage : Text();
    m_positionBefore = now.position;
    m_due = characterAt(now);
    m_wrongBefore = now.wrongCount;
    m_passageBefore = now.passageNumber;
}

void PracticeSpeech::keystrokeBegins(const PracticeMoment &now, char16_t key)
{
    rememberStart(now, key);
    if (isSpeaking())
        sendCuesDropHints();
}

void PracticeSpeech::keystrokeEnded(const PracticeMoment &now)
{
    if (!isSpeaking())
        return;
    if (!now.passage || now.passage->empty()) {
        // Typed before a start: the engine takes no key yet.
        m_output->refreshVoice();
        announceOwn(startPhrase);
        return;
    }
    const bool newPassage = now.passageNumber != m_passageBefore;
    sayWhatWasMissed(now, newPassage);
    if (newPassage)
        passageStarted(now);
    else
        sayNext(now);
}

void PracticeSpeech::keystrokeInterrupted(const PracticeMoment &now)
{
    if (!isSpeaking())
        return;
    sayWhatWasMissed(now, now.passageNumber != m_passageBefore);
    handOver();
    // The rest of the keystroke starts from here: once it ends, only what is due is said.
    rememberStart(now, 0);
}

bool PracticeSpeech::sayWarning(const QString &words, bool chinese)
{
    if (!isSpeaking() || !m_output->presentation().speech)
        return false;
    say(Lane::Cue, words, chinese, SpeechPriority::Important);
    return true;
}

void PracticeSpeech::sayWhatWasMissed(const PracticeMoment &now, bool newPassage)
{
    // Backspace takes a character back: what is due now is said, and nothing is called wrong,
    // whatever the score makes of it.
    if (m_key == backspaceKey)
        return;
    const QList<QChar> missed = missedBy(now, newPassage);
    if (!missed.isEmpty())
        sayMissed(missed);
}

QList<QChar> PracticeSpeech::missedBy(const PracticeMoment &now, bool newPassage) const
{
    const auto size = static_cast<int>(m_passageText.size());
    const int from = std::clamp(m_positionBefore, 0, size);
    // The last key of a passage passes its last character, and the next passage comes.
    const int to = newPassage ? std::min(from + 1, size) : std::clamp(now.position, from, size);
    QList<QChar> passed;
    for (int at = from; at < to; ++at)
        passed.append(QChar(m_passageText[static_cast<std::size_t>(at)]));
    const bool scoredWrong = now.wrongCount > m_wrongBefore;
    if (passed.isEmpty())
        return scoredWrong && !m_due.isNull() ? QList<QChar>{m_due} : passed;
    // The key typed the first character it passed where it was that character (Enter for
    // either half of a line end); the score says so too where the key has a key button.
    const QChar first = passed.first();
    const bool typedFirst =
        !scoredWrong &&
        (m_key == enterKey ? isLineBreak(first.unicode())
                           : m_key > 31 && QChar(m_key).toLower() == first.toLower());
    if (typedFirst) {
        passed.removeFirst();
        // Enter types the whole line end, CR and LF.
        if (m_key == enterKey && first == u'\r' && !passed.isEmpty() && passed.first() == u'\n')
            passed.removeFirst();
    }
    // A line end is one character to the learner: its LF after a CR is not named again.
    for (qsizetype i = passed.size() - 1; i > 0; --i) {
        if (passed.at(i) == u'\n' && passed.at(i - 1) == u'\r')
            passed.removeAt(i);
    }
    return passed;
}

void PracticeSpeech::sayMissed(const QList<QChar> &missed)
{
    // "wrong" and what was passed, on the lane no key cuts, so that it is heard however fast
    // the learner types; in one message where it can be, so that it begins at once. A capital
    // is a message of its own, at the raised pitch of every capital.
    QString words = qText(wrongKey);
    QStringList shown{words};
    for (const QChar character : missed) {
        const QChar said = character == u'\n' ? QChar(u'\r') : character;
        const QString name = nameOf(said);
        shown.append(name);
        if (said.isUpper()) {
            if (!words.isEmpty())
                sayAfterEcho({Lane::Cue, words, false, SpeechPriority::Important});
            sayAfterEcho({Lane::Cue, name, false, SpeechPriority::Important, true});
            words.clear();
        } else {
            words += (words.isEmpty() ? QString() : QStringLiteral(" ")) + name;
        }
    }
    if (!words.isEmpty())
        sayAfterEcho({Lane::Cue, words, false, SpeechPriority::Important});
    flash(shown.join(u' '));
}

void PracticeSpeech::flash(const QString &text)
{
    const ScreenReaderPresentation shown = m_output->presentation();
    if (shown.flashMessages && !text.isEmpty())
        Q_EMIT flashed(text, shown.flashMs);
}

QString PracticeSpeech::howToStart(bool chinese)
{
    return startPhrase.in(chinese);
}

void PracticeSpeech::sayNext(const PracticeMoment &now)
{
    const QChar next = characterAt(now);
    if (next.isNull())
        return;
    sayAfterEcho({isLineEnd(next) ? Lane::LineEnd : Lane::Hint, nameOf(next), false,
                  SpeechPriority::Important, next.isUpper()});
}

void PracticeSpeech::announce(const QString &text, bool chinese, bool raisedPitch)
{
    // Asked for with a key of its own (Alt+S, F2, F3) or the mouse: after the screen reader's
    // echo of the key, and cut short by the next.
    sayAfterEcho({Lane::Hint, text, chinese, SpeechPriority::Message, raisedPitch});
}

void PracticeSpeech::announceOwn(const Phrase &phrase)
{
    const QString words = phrase.in(m_chinese);
    announce(words, m_chinese);
    flash(words);
}

bool PracticeSpeech::beginAsked()
{
    if (!isSpeaking())
        return false;
    m_output->refreshVoice();
    sendCuesDropHints();
    return true;
}

void PracticeSpeech::passageStarted(const PracticeMoment &now)
{
    if (!now.passage || now.passage->empty() || !beginAsked())
        return;
    const QString passage = QString::fromStdU16String(*now.passage);
    const qsizetype lineEnd = passage.indexOf(u'\r');
    const QString firstLine = lineEnd < 0 ? passage : passage.left(lineEnd);
    announce(newPassage.in(m_chinese), m_chinese);
    announce(firstLine, false);
    const QChar first = characterAt(now);
    announce(nameOf(first), false, first.isUpper());
    // On the display with the start of its first line, to be read at once; the line with its
    // cursor follows.
    flash(newPassage.in(m_chinese) + newPassageColon.in(m_chinese) + firstLine);
}

void PracticeSpeech::scoresReset()
{
    if (!beginAsked())
        return;
    announceOwn(scoresResetPhrase);
}

QString PracticeSpeech::wordsFor(const ShownScore &score, bool chinese)
{
    if (!chinese)
        return qText(score.english).arg(score.value);
    if (score.caption.endsWith(u'%'))
        return score.caption.chopped(1).trimmed() + u' ' + score.value + u'%';
    return score.caption + u' ' + score.value;
}

std::span<const PracticeSpeech::SpokenKey> PracticeSpeech::spokenKeys()
{
    return spokenKeyTable;
}

void PracticeSpeech::sayScores(const Asked &asked)
{
    if (!beginAsked())
        return;
    QStringList words;
    for (const ShownScore &score : asked.scores)
        words.append(wordsFor(score, m_chinese));
    const QString said = words.join(scoreSeparator.in(m_chinese));
    announce(said, m_chinese);
    flash(said);
}

void PracticeSpeech::sayWhereYouAre(const Asked &asked)
{
    const PracticeMoment &now = asked.now;
    if (!now.passage || !beginAsked())
        return;
    const QString passage = QString::fromStdU16String(*now.passage);
    qsizetype at = std::clamp<qsizetype>(now.position, 0, passage.size());
    // The rest of the word, letter by letter, where a word is being typed; otherwise the name
    // of what is due.
    QStringList letters;
    for (qsizetype i = at; i < passage.size() && isWordCharacter(passage.at(i)); ++i)
        letters.append(passage.at(i));
    const QString word = letters.isEmpty() ? nameOf(characterAt(now)) : letters.join(QString());
    announce(letters.isEmpty() ? word : letters.join(u' '), false);
    // The line: from the line break before to the one after. Between a CR and its LF, the line
    // is the one the CR ends.
    if (at > 0 && at < passage.size() && passage.at(at) == u'\n')
        --at;
    const qsizetype from = at > 0 ? passage.lastIndexOf(u'\n', at - 1) + 1 : 0;
    qsizetype to = passage.indexOf(u'\r', at);
    if (to < 0)
        to = passage.size();
    const QString line = passage.mid(from, to - from);
    announce(line, false);
    // On the display the word as it is written, then the line.
    flash(word + QStringLiteral(" / ") + line);
}

QString PracticeSpeech::fingerWords(QChar character, bool chinese)
{
    const std::optional<Fingering> fingering = fingeringOf(character.unicode());
    if (!fingering)
        return {};
    const auto name = [chinese](Finger finger) {
        return fingerNames[static_cast<std::size_t>(finger)].in(chinese);
    };
    if (!fingering->shift)
        return name(fingering->finger);
    return shiftedFingers.in(chinese).arg(name(*fingering->shift), name(fingering->finger));
}

void PracticeSpeech::sayFinger(const Asked &asked)
{
    if (!beginAsked())
        return;
    // Before a passage is shown there is nothing to type but Alt+S.
    const QChar next = characterAt(asked.now);
    const QString words = next.isNull() ? howToStart(m_chinese) : fingerWords(next, m_chinese);
    if (words.isEmpty())
        return;
    announce(words, m_chinese);
    flash(words);
}

} // namespace riderar
