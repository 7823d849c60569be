// The filter language of the dataset: comparisons of fields and constants joined by
// AND, OR and NOT, compiled once into a tree that is evaluated per record.
#include "platform/DataSetPrivate.h"

#include "platform/Collation.h"
#include "platform/Format.h"

namespace platform {

namespace {

enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

// Maps the sign of a three-way comparison result to the truth of op. For example, Lt with c = -1
// gives true and Ge with c = -1 gives false; only the sign of c matters, not its size.
bool holds(Op op, int c)
{
    switch (op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Le: return c <= 0;
    case Op::Gt: return c > 0;
    case Op::Ge: return c >= 0;
    }
    return false;
}

// Returns the operator that keeps the meaning when the two operands swap places, so 5 < [Qty]
// becomes [Qty] > 5. Eq and Ne are symmetric and come back unchanged.
Op mirrored(Op op)
{
    switch (op) {
    case Op::Lt: return Op::Gt;
    case Op::Le: return Op::Ge;
    case Op::Gt: return Op::Lt;
    case Op::Ge: return Op::Le;
    default: return op;
    }
}

using Eval = std::function<bool(const QVariant*)>;

// One lexical unit of the filter text. pos is the zero-based offset where the token starts; error
// messages show it as pos + 1.
struct Token {
    enum Kind { End, Name, Text, Number, LParen, RParen, Compare, And, Or, Not, True, False } kind = End;
    QString text;
    double number = 0;
    Op op = Op::Eq;
    int pos = 0;
};

// Either a field, described by its index in the value row and its type, or a constant held in
// text, number or boolean according to kind.
struct Operand {
    enum Kind { Field, Text, Number, Bool } kind = Text;
    int field = -1;
    TFieldType type = ftUnknown;
    QString text;
    double number = 0;
    bool boolean = false;
};

// A stored value as a number; nullopt for null or a text that is no number.
std::optional<double> numberOf(TFieldType t, const QVariant& v)
{
    // A null stored value gives nullopt, so every numeric comparison against a null field is
    // false, Ne included.
    if (!v.isValid())
        return std::nullopt;
    if (IsStringType(t))
        return TryStrToFloat(v.toString());
    if (t == ftBoolean)
        return v.toBool() ? 1.0 : 0.0;
    if (t == ftLargeint)
        return double(v.toLongLong());
    return v.toDouble();
}

class Compiler {
public:
    // Reads the first token here, so m_tok always holds the next unconsumed token for the parse
    // methods. foNoPartialCompare turns off the trailing '*' prefix match.
    Compiler(const TClientDataSet& ds, const QString& text, TFilterOptions options)
        : m_ds(ds), m_text(text), m_cs(options.testFlag(foCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive),
          m_partial(!options.testFlag(foNoPartialCompare))
    {
        advance();
    }

    Eval compile()
    {
        Eval e = parseOr();
        // The whole text must be consumed; a leftover token such as an extra ")" makes compilation
        // fail.
        if (m_tok.kind != Token::End)
            fail(QStringLiteral("unexpected \"%1\" at position %2").arg(m_tok.text).arg(m_tok.pos + 1));
        return e;
    }

private:
    [[noreturn]] void fail(const QString& why) const
    {
        // Every compile error becomes an EDatabaseError that quotes the whole filter text; nothing
        // is returned.
        throw EDatabaseError(QStringLiteral("Invalid filter \"%1\": %2").arg(m_text, why));
    }

    void advance()
    {
        const QString& s = m_text;
        // Leading blanks are skipped first, so at the end of the text the End token's pos equals
        // the text length.
        while (m_pos < s.size() && s[m_pos].isSpace())
            ++m_pos;
        m_tok = Token();
        m_tok.pos = int(m_pos);
        if (m_pos >= s.size())
            return;
        const QChar c = s[m_pos];
        auto two = [&](const char* t) { return s.mid(m_pos, 2) == QLatin1String(t); };
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            m_tok.kind = c == QLatin1Char('(') ? Token::LParen : Token::RParen;
            m_tok.text = c;
            ++m_pos;
        } else if (two("<>") || two("!=") || two("<=") || two(">=")) {
            m_tok.kind = Token::Compare;
            m_tok.text = s.mid(m_pos, 2);
            m_tok.op = two("<=") ? Op::Le : two(">=") ? Op::Ge : Op::Ne;
            m_pos += 2;
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
            m_tok.kind = Token::Compare;
            m_tok.text = c;
            m_tok.op = c == QLatin1Char('=') ? Op::Eq : c == QLatin1Char('<') ? Op::Lt : Op::Gt;
            ++m_pos;
        } else if (c == QLatin1Char('\'')) {
            QString t;
            ++m_pos;
            for (;;) {
                if (m_pos >= s.size())
                    fail(QStringLiteral("a text constant is not closed"));
                if (s[m_pos] == QLatin1Char('\'')) {
                    // A doubled quote inside a text constant stands for one quote, so 'O''Brien'
                    // gives O'Brien.
                    if (m_pos + 1 < s.size() && s[m_pos + 1] == QLatin1Char('\'')) {
                        t += QLatin1Char('\'');
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                t += s[m_pos++];
            }
            m_tok.kind = Token::Text;
            m_tok.text = t;
        } else if (c == QLatin1Char('[')) {
            // A bracketed name runs to the first ']', so it may hold blanks but cannot hold ']'.
            const qsizetype close = s.indexOf(QLatin1Char(']'), m_pos);
            if (close < 0)
                fail(QStringLiteral("a field name in brackets is not closed"));
            m_tok.kind = Token::Name;
            m_tok.text = s.mid(m_pos + 1, close - m_pos - 1);
            m_pos = close + 1;
        } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && m_pos + 1 < s.size() && s[m_pos + 1].isDigit())) {
            qsizetype e = m_pos + 1;
            while (e < s.size() && (s[e].isDigit() || s[e] == QLatin1Char('.') || s[e] == formatSettings().decimalSeparator))
                ++e;
            QString t = s.mid(m_pos, e - m_pos);
            m_tok.text = t;
            t.replace(formatSettings().decimalSeparator, QLatin1Char('.'));
            bool ok = false;
            m_tok.number = t.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("\"%1\" is not a number").arg(m_tok.text));
            m_tok.kind = Token::Number;
            m_pos = e;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype e = m_pos + 1;
            while (e < s.size() && (s[e].isLetterOrNumber() || s[e] == QLatin1Char('_')))
                ++e;
            m_tok.text = s.mid(m_pos, e - m_pos);
            m_pos = e;
            const QString u = m_tok.text.toUpper();
            // Keywords are matched case-insensitively; any other word is a field name.
            m_tok.kind = u == QLatin1String("AND") ? Token::And
                : u == QLatin1String("OR")         ? Token::Or
                : u == QLatin1String("NOT")        ? Token::Not
                : u == QLatin1String("TRUE")       ? Token::True
                : u == QLatin1String("FALSE")      ? Token::False
                                                   : Token::Name;
        } else {
            fail(QStringLiteral("unexpected \"%1\" at position %2").arg(c).arg(m_pos + 1));
        }
    }

    // Precedence runs from OR (lowest) through AND and NOT to a primary. Both binary levels are
    // left-associative and build nested closures; || and && short-circuit when a record is
    // evaluated.
    Eval parseOr()
    {
        Eval left = parseAnd();
        while (m_tok.kind == Token::Or) {
            advance();
            Eval right = parseAnd();
            left = [l = std::move(left), r = std::move(right)](const QVariant* v) { return l(v) || r(v); };
        }
        return left;
    }

    Eval parseAnd()
    {
        Eval left = parseNot();
        while (m_tok.kind == Token::And) {
            advance();
            Eval right = parseNot();
            left = [l = std::move(left), r = std::move(right)](const QVariant* v) { return l(v) && r(v); };
        }
        return left;
    }

    Eval parseNot()
    {
        if (m_tok.kind == Token::Not) {
            advance();
            // Recurses, so NOT NOT [Flag] is accepted.
            Eval inner = parseNot();
            return [i = std::move(inner)](const QVariant* v) { return !i(v); };
        }
        return parsePrimary();
    }

    Eval parsePrimary()
    {
        if (m_tok.kind == Token::LParen) {
            advance();
            Eval inner = parseOr();
            if (m_tok.kind != Token::RParen)
                fail(QStringLiteral("\")\" expected at position %1").arg(m_tok.pos + 1));
            advance();
            return inner;
        }
        // A primary holds at most one comparison, so "a < b < c" leaves a Compare token behind and
        // compile() rejects it.
        const Operand left = parseOperand();
        if (m_tok.kind != Token::Compare)
            return truth(left);
        const Op op = m_tok.op;
        advance();
        const Operand right = parseOperand();
        return comparison(left, op, right);
    }

    Operand parseOperand()
    {
        Operand o;
        switch (m_tok.kind) {
        case Token::Name: {
            const TField* f = m_ds.FieldByName(m_tok.text);
            o.kind = Operand::Field;
            o.field = f->Index();
            o.type = f->DataType();
            break;
        }
        case Token::Text: o.kind = Operand::Text; o.text = m_tok.text; break;
        case Token::Number: o.kind = Operand::Number; o.number = m_tok.number; break;
        case Token::True: case Token::False: o.kind = Operand::Bool; o.boolean = m_tok.kind == Token::True; break;
        case Token::End: fail(QStringLiteral("the expression ends too early"));
        default: fail(QStringLiteral("unexpected \"%1\" at position %2").arg(m_tok.text).arg(m_tok.pos + 1));
        }
        // The token is consumed only after the switch, because the fail calls above throw instead
        // of breaking.
        advance();
        return o;
    }

    // A condition made of one operand: a Boolean field, or TRUE/FALSE.
    Eval truth(const Operand& o)
    {
        if (o.kind == Operand::Bool)
            return [b = o.boolean](const QVariant*) { return b; };
        // A null Boolean field counts as false.
        if (o.kind == Operand::Field && o.type == ftBoolean)
            return [f = o.field](const QVariant* v) { return v[f].isValid() && v[f].toBool(); };
        // The reported position is that of the token after the operand, since the operand has
        // already been consumed.
        fail(QStringLiteral("a comparison is needed at position %1").arg(m_tok.pos + 1));
    }

    // A constant as a number for a field of type t; fails when it is none.
    double constantNumber(const Operand& c, TFieldType t)
    {
        if (c.kind == Operand::Number)
            return c.number;
        if (c.kind == Operand::Bool)
            return c.boolean ? 1.0 : 0.0;
        if (t == ftBoolean) {
            // Against a Boolean field, any non-empty leading part of True or False is accepted
            // case-insensitively: 'T' gives 1 and 'fa' gives 0. Any other text falls through to
            // the final failure.
            if (QStringLiteral("True").startsWith(c.text, Qt::CaseInsensitive) && !c.text.isEmpty())
                return 1.0;
            if (QStringLiteral("False").startsWith(c.text, Qt::CaseInsensitive) && !c.text.isEmpty())
                return 0.0;
        } else if (IsDateTimeType(t)) {
            if (const auto d = TryStrToDateTime(c.text))
                return *d;
            fail(QStringLiteral("'%1' is not a valid date").arg(c.text));
        } else {
            // The format-aware parse is tried first and a plain '.' parse second, so '1.5' is
            // still accepted when the decimal separator is a comma.
            if (const auto d = TryStrToFloat(c.text))
                return *d;
            bool ok = false;
            const double d = c.text.toDouble(&ok);
            if (ok)
                return d;
        }
        fail(QStringLiteral("'%1' is not a valid value for comparing").arg(c.text));
    }

    Eval comparison(Operand l, Op op, Operand r)
    {
        // Puts the field on the left and mirrors op, so the code below handles only field-first
        // forms.
        if (l.kind != Operand::Field && r.kind == Operand::Field) {
            std::swap(l, r);
            op = mirrored(op);
        }
        if (l.kind != Operand::Field) {
            // Two constants are folded at compile time into a fixed result.
            const bool result = constantComparison(l, op, r);
            return [result](const QVariant*) { return result; };
        }
        const Qt::CaseSensitivity cs = m_cs;
        if (r.kind == Operand::Field) {
            if (IsStringType(l.type) && IsStringType(r.type))
                return [a = l.field, b = r.field, op, cs](const QVariant* v) {
                    return holds(op, compareText(v[a].toString(), v[b].toString(), cs));
                };
            // Fields of different kinds are compared as numbers, with text fields parsed by
            // numberOf. A null or non-numeric value makes the comparison false.
            return [a = l.field, ta = l.type, b = r.field, tb = r.type, op](const QVariant* v) {
                const auto x = numberOf(ta, v[a]), y = numberOf(tb, v[b]);
                return x && y && holds(op, *x < *y ? -1 : (*x > *y ? 1 : 0));
            };
        }
        if (IsStringType(l.type) && r.kind != Operand::Number) {
            QString text = r.kind == Operand::Bool ? (r.boolean ? QStringLiteral("True") : QStringLiteral("False")) : r.text;
            if (r.kind == Operand::Bool)
                return [f = l.field, text, op](const QVariant* v) {
                    // A TRUE/FALSE constant is compared against a text field as the text True or
                    // False, always case-insensitively, whatever the filter options.
                    return holds(op, compareText(v[f].toString(), text, Qt::CaseInsensitive));
                };
            // With partial compare on, 'ab*' under = keeps values that begin with "ab", and under
            // <> keeps those that do not. Only a trailing '*' with Eq or Ne takes this path; a
            // null field reads as empty text.
            if (m_partial && text.endsWith(QLatin1Char('*')) && (op == Op::Eq || op == Op::Ne)) {
                text.chop(1);
                return [f = l.field, text, op, cs](const QVariant* v) {
                    return v[f].toString().startsWith(text, cs) == (op == Op::Eq);
                };
            }
            return [f = l.field, text, op, cs](const QVariant* v) { return holds(op, compareText(v[f].toString(), text, cs)); };
        }
        // A numeric constant against a text field compares numerically, parsing the field per
        // record. For other fields the constant is converted once here, so a bad constant fails at
        // compile time, not per record.
        const double n = IsStringType(l.type) ? r.number : constantNumber(r, l.type);
        return [f = l.field, t = l.type, n, op](const QVariant* v) {
            const auto x = numberOf(t, v[f]);
            return x && holds(op, *x < n ? -1 : (*x > n ? 1 : 0));
        };
    }

    bool constantComparison(const Operand& l, Op op, const Operand& r) const
    {
        // Two text constants compare as text; every other pair compares as numbers, and text that
        // is no number makes the result false.
        if (l.kind == Operand::Text && r.kind == Operand::Text)
            return holds(op, compareText(l.text, r.text, m_cs));
        auto num = [](const Operand& o) -> std::optional<double> {
            if (o.kind == Operand::Number) return o.number;
            if (o.kind == Operand::Bool) return o.boolean ? 1.0 : 0.0;
            return TryStrToFloat(o.text);
        };
        const auto x = num(l), y = num(r);
        return x && y && holds(op, *x < *y ? -1 : (*x > *y ? 1 : 0));
    }

    static int compareText(const QString& a, const QString& b, Qt::CaseSensitivity cs)
    {
        // Case-insensitive equality is decided by QString::compare and the order by CompareTextSv;
        // the result is clamped to -1, 0 or 1. Only its sign is used by holds.
        if (cs == Qt::CaseInsensitive)
            return a.compare(b, Qt::CaseInsensitive) == 0 ? 0 : CompareTextSv(a, b) < 0 ? -1 : 1;
        return a == b ? 0 : CompareStrSv(a, b);
    }

    const TClientDataSet& m_ds;
    // A reference: the filter text must outlive the Compiler. The returned closures capture only
    // values, not this text.
    const QString& m_text;
    Qt::CaseSensitivity m_cs;
    bool m_partial;
    // Index just past the current token in m_text.
    qsizetype m_pos = 0;
    Token m_tok;
};

} // namespace

void TClientDataSet::compileFilter(const QString& text, std::unique_ptr<FilterNode>& out) const
{
    // out is replaced only after compile() succeeds; a bad filter throws and leaves out as it was.
    Compiler c(*this, text, m_filterOptions);
    auto node = std::make_unique<FilterNode>();
    node->eval = c.compile();
    out = std::move(node);
}

} // namespace platform
