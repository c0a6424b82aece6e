/*
 * Speaks practice prompts through a speech channel that exists only while the screen-reader watch
 * reports a running reader. Each say method queues words, and the first item queued starts a
 * single-shot timer. When the timer fires, handOver passes everything waiting, in order, to the
 * channel, so items queued during the wait are spoken together. A change in screen-reader state,
 * or a call to interrupt, drops whatever is waiting and stops the timer. The language is chosen
 * once, from the gettext locale variables.
 */
#include "practicespeech.h"

#include "screenreaderwatch.h"
#include "speechchannel.h"

#include <algorithm>
#include <string_view>

namespace riderar {

namespace {

// nameOf searches these rows in order; a character with no row is spoken as itself.
struct CharacterName
{
    char16_t character;
    std::u16string_view chinese;
    std::u16string_view english;
};

// As the screen reader names each character when it echoes a key, so that the name of the next
// character is the name the learner hears for the key that types it.
constexpr CharacterName characterNames[] = {
    {u' ', u"空格", u"space"},
    {u'!', u"感叹号", u"exclaim"},
    {u'"', u"双引号", u"quote"},
    {u'#', u"数字符号", u"number"},
    {u'$', u"美元符号", u"dollar"},
    {u'%', u"百分号", u"percent"},
    {u'&', u"和", u"and"},
    {u'\'', u"撇号", u"apostrophe"},
    {u'(', u"左圆括号", u"left paren"},
    {u')', u"右圆括号", u"right paren"},
    {u'*', u"星号", u"star"},
    {u'+', u"加号", u"plus"},
    {u',', u"逗号", u"comma"},
    {u'-', u"破折号", u"dash"},
    {u'.', u"点", u"dot"},
    {u'/', u"斜线", u"slash"},
    {u':', u"冒号", u"colon"},
    {u';', u"分号", u"semicolon"},
    {u'<', u"小于号", u"less"},
    {u'=', u"等号", u"equals"},
    {u'>', u"大于号", u"greater"},
    {u'?', u"问号", u"question"},
    {u'@', u"at", u"at"},
    {u'[', u"左方括号", u"left bracket"},
    {u'\\', u"反斜线", u"backslash"},
    {u']', u"右方括号", u"right bracket"},
    {u'^', u"脱字符", u"caret"},
    {u'_', u"下划线", u"underline"},
    {u'`', u"抑音符", u"grave"},
    {u'{', u"左花括号", u"left brace"},
    {u'|', u"竖线", u"vertical bar"},
    {u'}', u"右花括号", u"right brace"},
    {u'~', u"波浪号", u"tilde"},
    // The line end: Enter is due.
    {u'\r', u"回车", u"Enter"},
};

// The program's own words, Chinese and English.
struct Phrase
{
    std::u16string_view chinese;
    std::u16string_view english;
};
constexpr Phrase wrongKey{u"错", u"wrong"};
constexpr Phrase newPassage{u"新短文", u"New passage"};
constexpr Phrase scoresReset{u"成绩已清零", u"Scores reset"};
// sayScores fills %1 to %5 with words per minute, correct words, corrected words, words typed and
// accuracy; in "%5%" the last percent sign is not a placeholder, so it stays as text.
constexpr Phrase scoreSummary{
    u"您的速度 %1，正确单词 %2，纠正单词 %3，单词数 %4，正确率 %5%",
    u"speed %1 words per minute, correct words %2, corrected words %3, words typed %4, "
    u"accuracy %5 percent"};

QString qText(std::u16string_view text)
{
    return QStringView(text).toString();
}

SpeechLanguage languageOf(bool chinese)
{
    return chinese ? SpeechLanguage::Chinese : SpeechLanguage::English;
}

// The first of gettext's variables that is set; LANGUAGE may list several, the first counts.
QByteArray localeForMessages()
{
    // For example, LANGUAGE="zh_CN:en" gives "zh_CN", so desktopIsChinese() is true; with only
    // LANG="en_US.UTF-8" it is false.
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return value.split(':').constFirst();
    }
    return {};
}

} // namespace

// m_chinese is read from the environment once, here; later changes to the variables have no
// effect.
PracticeSpeech::PracticeSpeech(QObject *parent)
    : QObject(parent), m_watch(new ScreenReaderWatch(this)), m_chinese(desktopIsChinese())
{
    connect(m_watch, &ScreenReaderWatch::runningChanged, this,
            &PracticeSpeech::setScreenReaderRunning);
    // With a single shot, each batch is handed over echoWaitMs after its first item.
    m_echoWait.setSingleShot(true);
    m_echoWait.setInterval(echoWaitMs);
    connect(&m_echoWait, &QTimer::timeout, this, &PracticeSpeech::handOver);
}

PracticeSpeech::~PracticeSpeech() = default;

bool PracticeSpeech::desktopIsChinese()
{
    return localeForMessages().startsWith("zh");
}

bool PracticeSpeech::isSpeaking() const
{
    return m_channel != nullptr;
}

void PracticeSpeech::setScreenReaderRunning(bool running)
{
    // Repeated notices of the same state neither create a second channel nor delete the current
    // one.
    if (running == isSpeaking())
        return;
    m_waiting.clear();
    m_echoWait.stop();
    if (running) {
        // The channel is owned by this object; when the reader stops it is deleted and the pointer
        // is cleared, so isSpeaking() becomes false.
        m_channel = new SpeechChannel(this);
    } else {
        delete m_channel;
        m_channel = nullptr;
    }
    Q_EMIT speakingChanged(running);
}

QString PracticeSpeech::nameOf(QChar character, bool chinese)
{
    if (character.isNull())
        return {};
    const auto found = std::find_if(
        std::begin(characterNames), std::end(characterNames),
        [character](const CharacterName &row) { return row.character == character.unicode(); });
    if (found == std::end(characterNames))
        return QString(character);
    return qText(chinese ? found->chinese : found->english);
}

void PracticeSpeech::interrupt()
{
    m_waiting.clear();
    m_echoWait.stop();
    if (m_channel)
        m_channel->cancel();
}

void PracticeSpeech::queue(Words words)
{
    m_waiting.push_back(std::move(words));
    // The timer is never restarted while active, so the wait counts from the first waiting item,
    // not the last.
    if (!m_echoWait.isActive())
        m_echoWait.start();
}

void PracticeSpeech::handOver()
{
    if (!m_channel)
        return;
    for (const Words &words : m_waiting) {
        const SpeechLanguage language = languageOf(words.chinese);
        // Character items hold exactly one character, so sayCharacter receives text.at(0).
        if (words.character)
            m_channel->sayCharacter(words.text.at(0), language);
        else
            m_channel->say(words.text, language);
    }
    m_waiting.clear();
}

void PracticeSpeech::sayName(QChar character)
{
    // Letters and digits are queued as single characters flagged English; every other character is
    // queued by its table name in the desktop language.
    if (character.isLetterOrNumber())
        queue({QString(character), false, true});
    else
        queue({nameOf(character, m_chinese), m_chinese, false});
}

void PracticeSpeech::sayOwn(const QString &chinese, const QString &english)
{
    queue({m_chinese ? chinese : english, m_chinese, false});
}

void PracticeSpeech::sayNext(QChar next, bool wrong)
{
    if (!m_channel)
        return;
    // Queued before the name, "wrong" is spoken first, in the same handover.
    if (wrong)
        sayOwn(qText(wrongKey.chinese), qText(wrongKey.english));
    if (!next.isNull())
        sayName(next);
}

void PracticeSpeech::sayPassageStart(const QString &firstLine, QChar first)
{
    if (!m_channel)
        return;
    sayOwn(qText(newPassage.chinese), qText(newPassage.english));
    // The line itself is always queued flagged English, between the notice and the first
    // character's name.
    queue({firstLine, false, false});
    sayName(first);
}

void PracticeSpeech::sayScoresReset()
{
    if (!m_channel)
        return;
    // Clearing the waiting prompts and cancelling the channel first means the notice is not spoken
    // after stale prompts.
    interrupt();
    sayOwn(qText(scoresReset.chinese), qText(scoresReset.english));
}

void PracticeSpeech::sayScores(const Scores &scores)
{
    if (!m_channel)
        return;
    interrupt();
    const auto fill = [&scores](std::u16string_view pattern) {
        return qText(pattern).arg(scores.wordsPerMinute, scores.correctWords, scores.correctedWords,
                                  scores.typedWords, scores.accuracy);
    };
    sayOwn(fill(scoreSummary.chinese), fill(scoreSummary.english));
}

} // namespace riderar
