#include "practicespeech.h"

#include "desktoplanguage.h"
#include "qtext.h"
#include "screenreaderspeech.h"

#include <algorithm>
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

// The program's own words, Chinese and English.
struct Phrase
{
    std::u16string_view chinese;
    std::u16string_view english;
};
constexpr Phrase newPassage{u"新短文", u"New passage"};
constexpr Phrase scoresResetPhrase{u"成绩已清零", u"Scores reset"};
// Between the scores said on F2.
constexpr Phrase scoreSeparator{u"，", u", "};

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
    m_echoWait.setInterval(echoWaitMs);
    connect(&m_echoWait, &QTimer::timeout, this, &PracticeSpeech::handOver);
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
        m_echoWait.start(echoWaitMs);
}

void PracticeSpeech::handOver()
{
    m_echoWait.stop();
    // The server says important words of its clients in the order they reach it, and the lanes
    // are connections of their own: a hint after a cue is held back a moment, so that it is said
    // after the cue, never before it.
    std::vector<Words> held;
    bool cueSent = false;
    for (Words &words : std::exchange(m_waiting, {})) {
        if (cueSent && words.lane == Lane::Hint) {
            held.push_back(std::move(words));
            continue;
        }
        cueSent = cueSent || words.lane == Lane::Cue;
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

void PracticeSpeech::keystrokeBegins(const PracticeMoment &now)
{
    m_due = characterAt(now);
    m_wrongBefore = now.wrongCount;
    m_passageBefore = now.passageNumber;
    if (isSpeaking())
        sendCuesDropHints();
}

void PracticeSpeech::keystrokeEnded(const PracticeMoment &now)
{
    if (!isSpeaking())
        return;
    const bool wrong = now.wrongCount > m_wrongBefore;
    if (wrong)
        sayMissed(m_due);
    if (now.passageNumber != m_passageBefore)
        passageStarted(now);
    else
        sayNext(now);
}

void PracticeSpeech::sayMissed(QChar missed)
{
    // One message, so that it begins at once and nothing the learner types cuts it.
    const QString name = nameOf(missed);
    const QString cue = qText(wrongKey);
    sayAfterEcho(
        {Lane::Cue, name.isEmpty() ? cue : cue + u' ' + name, false, SpeechPriority::Important});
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

void PracticeSpeech::announceOwn(std::u16string_view chinese, std::u16string_view english)
{
    announce(qText(m_chinese ? chinese : english), m_chinese);
}

void PracticeSpeech::passageStarted(const PracticeMoment &now)
{
    if (!isSpeaking() || !now.passage || now.passage->empty())
        return;
    m_output->refreshVoice();
    sendCuesDropHints();
    const QString passage = QString::fromStdU16String(*now.passage);
    const qsizetype lineEnd = passage.indexOf(u'\r');
    announceOwn(newPassage.chinese, newPassage.english);
    announce(lineEnd < 0 ? passage : passage.left(lineEnd), false);
    const QChar first = characterAt(now);
    announce(nameOf(first), false, first.isUpper());
}

void PracticeSpeech::scoresReset()
{
    if (!isSpeaking())
        return;
    sendCuesDropHints();
    announceOwn(scoresResetPhrase.chinese, scoresResetPhrase.english);
}

QString PracticeSpeech::wordsFor(const ShownScore &score, bool chinese)
{
    if (!chinese)
        return qText(score.english).arg(score.value);
    if (score.caption.endsWith(u'%'))
        return score.caption.chopped(1).trimmed() + u' ' + score.value + u'%';
    return score.caption + u' ' + score.value;
}

void PracticeSpeech::sayScores(const QList<ShownScore> &scores)
{
    if (!isSpeaking())
        return;
    m_output->refreshVoice();
    sendCuesDropHints();
    QStringList words;
    for (const ShownScore &score : scores)
        words.append(wordsFor(score, m_chinese));
    announce(words.join(qText(m_chinese ? scoreSeparator.chinese : scoreSeparator.english)),
             m_chinese);
}

void PracticeSpeech::sayWhereYouAre(const PracticeMoment &now)
{
    if (!isSpeaking() || !now.passage)
        return;
    m_output->refreshVoice();
    sendCuesDropHints();
    const QString passage = QString::fromStdU16String(*now.passage);
    qsizetype at = std::clamp<qsizetype>(now.position, 0, passage.size());
    // The rest of the word, letter by letter, where a word is being typed; otherwise the name
    // of what is due.
    QStringList rest;
    for (qsizetype i = at; i < passage.size() && isWordCharacter(passage.at(i)); ++i)
        rest.append(passage.at(i));
    announce(rest.isEmpty() ? nameOf(characterAt(now)) : rest.join(u' '), false);
    // The line: from the line break before to the one after. Between a CR and its LF, the line
    // is the one the CR ends.
    if (at > 0 && at < passage.size() && passage.at(at) == u'\n')
        --at;
    const qsizetype from = at > 0 ? passage.lastIndexOf(u'\n', at - 1) + 1 : 0;
    qsizetype to = passage.indexOf(u'\r', at);
    if (to < 0)
        to = passage.size();
    announce(passage.mid(from, to - from), false);
}

} // namespace riderar
