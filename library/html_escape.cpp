/*
 * Escapes text for the HTML exports one character at a time. Attribute escaping applies text
 * escaping first and then replaces double quotes.
 */
#include "html_escape.h"

namespace stagora {

QString escapeHtmlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString escapeHtmlAttribute(const QString &text)
{
    // Quotes are replaced after text escaping, so the "&" of "&quot;" is not escaped again. Single
    // quotes are left unchanged.
    return escapeHtmlText(text).replace(u'"', QStringLiteral("&quot;"));
}

} // namespace stagora
