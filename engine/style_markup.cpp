/*
 * Finds inline style markup runs in one line of text and turns a run's tag list into tag names and
 * their kinds. findStyleMarkup first collects every opening with the shared opening pattern. It
 * then limits each run's search for a closing star to the stretch before the next opening, so runs
 * never overlap. styleTagNames and styleTagKind work on the tag list that a run carries.
 */
#include "style_markup.h"

#include "common/ecma_regex.h"
#include "common/ecma_string.h"

namespace stagora {

namespace {

const QRegularExpression &tagAheadRegex()
{
    // Anchored at the start, unlike the opening pattern, because it is matched against the text
    // just after a star to decide whether that star opens a run rather than closing one.
    static const QRegularExpression re = ecmaRegex(uR"(^[A-Za-z0-9+\-]+:)");
    return re;
}

} // namespace

const QRegularExpression &styleMarkupOpeningRegex()
{
    static const QRegularExpression re = ecmaRegex(uR"(\*([A-Za-z0-9+\-]+):)");
    return re;
}

std::vector<StyleMarkupRun> findStyleMarkup(const QString &line)
{
    std::vector<QRegularExpressionMatch> openings;
    auto it = styleMarkupOpeningRegex().globalMatch(line);
    while (it.hasNext())
        openings.push_back(it.next());

    std::vector<StyleMarkupRun> runs;
    runs.reserve(openings.size());
    for (size_t k = 0; k < openings.size(); ++k) {
        const auto &opening = openings[k];
        StyleMarkupRun run;
        run.start = opening.capturedStart(0);
        run.textStart = opening.capturedEnd(0);
        run.tagList = opening.captured(1);
        // Example: in "*b:x *i:y*" the first run's search stops at 5, where "*i:" begins, so its
        // text is "x " with no closing star; the second run's star at 9 has nothing after it, so
        // it closes that run and end becomes 10.
        const qsizetype limit = k + 1 < openings.size() ? openings[k + 1].capturedStart(0) : line.size();
        run.textEnd = limit;
        run.end = limit;
        for (qsizetype p = line.indexOf(u'*', run.textStart); p >= 0 && p < limit; p = line.indexOf(u'*', p + 1)) {
            if (!tagAheadRegex().match(QStringView(line).mid(p + 1)).hasMatch()) {
                run.textEnd = p;
                run.end = p + 1;
                break;
            }
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

QStringList styleTagNames(QStringView tagList)
{
    QStringList names;
    for (const QStringView piece : tagList.split(u'+')) {
        const QString name = ecmaTrim(piece).toLower();
        if (name.isEmpty())
            continue;
        if (name == u"b")
            names.append(QStringLiteral("bold"));
        else if (name == u"i")
            names.append(QStringLiteral("italic"));
        else if (name == u"u")
            names.append(QStringLiteral("underline"));
        else
            names.append(name);
    }
    return names;
}

QString styleTagKind(const QString &tag)
{
    if (tag == u"bold" || tag == u"italic" || tag == u"underline")
        return tag;
    if (tag.startsWith(u"bg-"))
        return QStringLiteral("bg");
    if (tag.startsWith(u"size-"))
        return QStringLiteral("size");
    return QStringLiteral("color");
}

} // namespace stagora
