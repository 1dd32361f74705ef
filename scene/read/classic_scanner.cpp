/*
 * Parses classic-encoded VRML or X3D text from a CByteSource, chunk by chunk, with a recursive
 * descent, and reports what it finds to CSceneEvents: the scene's start, UNIT statements, nodes,
 * USE, field values with their stream offsets, PROTO interfaces and bodies, and EXTERNPROTO
 * declarations. CClassicScanner keeps one current token in tok_, which Advance replaces. Two
 * marks, word_ for a token and value_ for a field's whole value, copy bytes out of each chunk
 * before Fill drops it, so text that crosses chunks is still whole, up to a cap. Offsets count
 * bytes of the source stream: base_ plus the position in the chunk. An error fills CScanError and
 * throws CFail, which ScanClassic turns into a false return.
 */
#include "scene/read/classic_scanner.h"

#include <cstring>
#include <string_view>

namespace {

// ScanClassic is the one place that catches it; events sent before the throw stay sent.
struct CFail {};  // unwinds the descent after the error is set

// Whether a token is kNumber or kWord depends only on its first byte (see ScanWord).
enum class CTok { kEnd, kWord, kNumber, kString, kOpenBrace, kCloseBrace, kOpenBracket, kCloseBracket };

// Byte classes: what may stand in a name or number, what separates tokens.
enum : unsigned char { kOther = 0, kSpace, kNewline, kComma, kHash, kQuote, kPunct, kControl };

// Built at compile time; each byte not set below stays kOther, bytes 128 to 255 included, so UTF-8
// bytes run on inside names.
struct CClassTable {
    unsigned char c[256];
    constexpr CClassTable() : c() {
        // Tab, LF and CR lie below 32 and are classed again by the lines after, so this loop has
        // to run first.
        for (int i = 0; i < 32; ++i) c[i] = kControl;
        for (const int space : {' ', '\t'}) c[space] = kSpace;
        // A lone CR ends a line too, as in classic Mac files; CRLF is one line end.
        c[int{'\n'}] = kNewline;
        c[int{'\r'}] = kNewline;
        c[int{','}] = kComma;
        c[int{'#'}] = kHash;
        c[int{'"'}] = kQuote;
        // Any other printable byte, such as '.', ':', '+' or '\\', stays kOther and may stand
        // inside a word or number.
        for (const int punct : {'{', '}', '[', ']'}) c[punct] = kPunct;
        c[127] = kControl;
    }
};
constexpr CClassTable kClass;

// Bytes from `start` collected across chunks, up to a cap; past it only "too long" is known.
struct CMark {
    // The mark is collecting; Fill flushes only marks that are on.
    bool on = false;
    // The bytes so far passed the cap; buf was freed and TakeMark will return nothing.
    bool over = false;
    // Stream offset of the mark's first byte, used to work out the length at TakeMark.
    std::uint64_t start = 0;
    // Where the bytes of the current chunk that are not yet in buf begin; Fill resets it to the
    // new chunk's start.
    const char* from = nullptr;
    // Stays empty while the mark lies in one chunk, and then TakeMark returns a view into the
    // chunk without copying.
    std::string buf;
    std::size_t cap = 0;
};

// text is a view into the chunk or into word_.buf, valid only until the next Advance; held is
// false, and text empty, for a token longer than the cap.
struct CToken {
    CTok kind = CTok::kEnd;
    std::string_view text;
    bool held = true;
    CSourcePos pos;
    // Stream offset just past the token's last byte.
    std::uint64_t end = 0;
};

class CClassicScanner {
public:
    // x3d_ turns on the X3D-only header statements and IMPORT/EXPORT; any other encoding is
    // scanned as VRML.
    CClassicScanner(CByteSource& source, CSceneEncoding encoding, CSceneEvents& events, CScanError& error)
        : source_(source), x3d_(encoding == CSceneEncoding::kX3dClassic), events_(events), error_(error) {
        word_.cap = kMaxHeldValue;
        value_.cap = kMaxHeldValue;
    }

    // The BOM is skipped before the first token is read, and the X3D header is taken before
    // ReportSceneStart, so the reported scene start falls after the header.
    void Run() {
        SkipBom();
        Advance();
        if (x3d_) {
            // Stops at the first token that is not a header keyword; that token is left in tok_
            // for Statement.
            while (tok_.kind == CTok::kWord && HeaderStatement()) {
            }
        }
        ReportSceneStart();
        while (tok_.kind != CTok::kEnd) Statement();
    }

private:
    // ---- bytes ----
    bool Fill() {
        // The source's chunk is valid only until the next Next call, so each mark copies what it
        // holds of the old chunk first.
        FlushMark(word_);
        FlushMark(value_);
        std::string_view chunk;
        while (true) {
            // base_ grows by the length of the chunk being left, so Offset keeps counting stream
            // bytes; later passes through this loop add zero.
            base_ += static_cast<std::uint64_t>(end_ - begin_);
            begin_ = p_ = end_ = nullptr;
            // Once eof_ is set, Next is not called again and each Fill returns false.
            if (eof_ || !source_.Next(chunk)) {
                eof_ = true;
                // A failed read is a scan error that unwinds, whereas a plain end of the stream
                // only returns false.
                if (!source_.Error().empty()) {
                    error_.readFailed = true;
                    error_.message = source_.Error();
                    error_.at = Pos();
                    throw CFail{};
                }
                return false;
            }
            if (!chunk.empty()) break;
        }
        begin_ = p_ = chunk.data();
        end_ = chunk.data() + chunk.size();
        // An open mark goes on from the first byte of the new chunk.
        if (word_.on) word_.from = p_;
        if (value_.on) value_.from = p_;
        return true;
    }
    // Returns -1 at the end of the stream; because it may call Fill, pointers into the old chunk
    // are no longer valid after it.
    int Peek() {
        if (p_ == end_ && !Fill()) return -1;
        return static_cast<unsigned char>(*p_);
    }
    std::uint64_t Offset() const { return base_ + static_cast<std::uint64_t>(p_ - begin_); }
    // The column counts bytes from the line's first byte, from 1: with lineStart_ 100 and the
    // offset at 104 the column is 5.
    CSourcePos Pos() const {
        CSourcePos pos;
        pos.offset = Offset();
        pos.line = line_;
        pos.column = pos.offset - lineStart_ + 1;
        return pos;
    }
    // At '\n' or '\r': past it, and a '\n' after '\r', as one line end.
    void LineEnd() {
        // Peek may load the next chunk, so a CR at the end of one chunk and an LF at the start of
        // the next still make one line end.
        if (*p_++ == '\r' && Peek() == '\n') ++p_;
        NewLine();
    }
    void NewLine() {
        ++line_;
        lineStart_ = Offset();
        // lineStart_ is the offset past a line end and so is at least 1, which leaves 0 free to
        // mean none.
        if (skipLineEnd_ == 0) skipLineEnd_ = lineStart_;
    }

    // Copies from m.from to the chunk's end; if the total would pass the cap, the mark turns over
    // and buf is freed, and further bytes are not kept.
    void FlushMark(CMark& m) {
        if (!m.on || m.over || m.from == nullptr) return;
        const std::size_t n = static_cast<std::size_t>(end_ - m.from);
        if (m.buf.size() + n > m.cap) {
            m.over = true;
            std::string().swap(m.buf);
            return;
        }
        m.buf.append(m.from, n);
    }
    void StartMark(CMark& m) {
        m.on = true;
        m.over = false;
        // The mark starts at the byte p_ points at, which has not been consumed yet.
        m.start = Offset();
        m.from = p_;
        m.buf.clear();
    }
    // The marked bytes up to endOffset (at most the current offset); empty when too long.
    std::string_view TakeMark(CMark& m, std::uint64_t endOffset, bool& held) {
        // The mark closes here whether or not it is held.
        m.on = false;
        const std::uint64_t length = endOffset - m.start;
        held = !m.over && length <= m.cap;
        if (!held) {
            std::string().swap(m.buf);
            return {};
        }
        // An empty buf means that every byte from the start lies in the current chunk after from.
        if (m.buf.empty()) return {m.from, static_cast<std::size_t>(length)};
        // p_ is null once the source has ended, and then buf already holds every byte.
        if (p_ != nullptr) m.buf.append(m.from, static_cast<std::size_t>(p_ - m.from));
        // p_ may be past endOffset, for example after Advance read the token after a value, so the
        // tail is cut: a value ending at 40 with p_ at 45 drops 5 bytes.
        m.buf.resize(static_cast<std::size_t>(length));
        return m.buf;
    }

    // Position and message go into error_ before the throw, so that ScanClassic's caller finds
    // both.
    [[noreturn]] void Fail(const CSourcePos& at, std::string message) {
        error_.at = at;
        error_.message = std::move(message);
        throw CFail{};
    }

    void SkipBom() {
        // Only a leading 0xEF starts a BOM check; any other first byte is left for the tokenizer.
        if (Peek() != 0xEF) return;
        // Three bytes, possibly across chunks; anything else is left for the tokenizer.
        const char bom[] = "\xEF\xBB\xBF";
        std::size_t got = 0;
        while (got < 3 && Peek() == static_cast<unsigned char>(bom[got])) {
            ++p_;
            ++got;
        }
        // A stream that starts with 0xEF but not with all three BOM bytes is refused.
        if (got != 3) Fail(Pos(), "unexpected byte in the header");
        lineStart_ = Offset();
    }

    // ---- tokens ----
    void SkipSpace() {
        // Cleared on each skip, so that ReportSceneStart sees only the line ends crossed just
        // before the current token.
        skipLineEnd_ = 0;
        while (true) {
            if (p_ == end_ && !Fill()) break;
            const unsigned char cls = kClass.c[static_cast<unsigned char>(*p_)];
            if (cls == kSpace || cls == kComma) {
                ++p_;
            } else if (cls == kNewline) {
                LineEnd();
            } else if (cls == kHash) {
                // To the end of the line, whatever it holds; the loop above takes the line end.
                while (true) {
                    if (p_ == end_ && !Fill()) break;
                    const char* q = p_;
                    while (q != end_ && *q != '\n' && *q != '\r') ++q;
                    p_ = q;
                    // A line end in this chunk ends the comment; otherwise the comment goes on
                    // into the next chunk.
                    if (p_ != end_) break;
                }
            } else {
                break;
            }
        }
    }

    // Fills tok_ with the next token; the old tok_.text is no longer valid afterwards.
    void Advance() {
        SkipSpace();
        tok_.pos = Pos();
        tok_.held = true;
        // After SkipSpace, p_ equals end_ only when the stream has ended.
        if (p_ == end_) {
            tok_.kind = CTok::kEnd;
            tok_.text = {};
            tok_.end = tok_.pos.offset;
            return;
        }
        const unsigned char c = static_cast<unsigned char>(*p_);
        switch (kClass.c[c]) {
        case kPunct:
            tok_.kind = c == '{' ? CTok::kOpenBrace : c == '}' ? CTok::kCloseBrace
                      : c == '[' ? CTok::kOpenBracket : CTok::kCloseBracket;
            tok_.text = {p_, 1};
            ++p_;
            tok_.end = Offset();
            return;
        case kQuote:
            ScanString();
            return;
        case kControl:
            // Fail does not return, so control never falls through into the default case.
            Fail(tok_.pos, "unexpected control byte " + Hex(c));
        default:
            ScanWord(c);
            return;
        }
    }

    // One byte as two lower-case hex digits: 27 gives "0x1b".
    static std::string Hex(unsigned char c) {
        const char digits[] = "0123456789abcdef";
        return std::string("0x") + digits[c >> 4] + digits[c & 15];
    }

    // Any token whose first byte is a digit, '+', '-' or '.' is a number, so "-x" counts as one
    // too.
    void ScanWord(unsigned char first) {
        tok_.kind = (first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.'
                        ? CTok::kNumber : CTok::kWord;
        StartMark(word_);
        while (true) {
            if (p_ == end_) {
                if (!Fill()) break;
                continue;
            }
            // A word runs over kOther bytes only; a space, comma, line end, '#', quote, bracket,
            // brace or control byte ends it.
            if (kClass.c[static_cast<unsigned char>(*p_)] != kOther) break;
            ++p_;
            // Going over kMaxWordLength is an error, unlike going over the mark's cap, which only
            // leaves the token not held.
            if (Offset() - word_.start > kMaxWordLength) {
                word_.on = false;
                Fail(tok_.pos, "a name or number longer than " + std::to_string(kMaxWordLength) + " bytes");
            }
        }
        tok_.end = Offset();
        tok_.text = TakeMark(word_, tok_.end, tok_.held);
    }

    void ScanString() {
        tok_.kind = CTok::kString;
        // The token's text keeps both quotes and each escape as in the source; Unquoted removes
        // them.
        StartMark(word_);
        ++p_;
        while (true) {
            if (p_ == end_ && !Fill()) {
                word_.on = false;
                // The stream ended inside the string; the message names where the string opened.
                Fail(Pos(), "the string opened at " + Where(tok_.pos) + " does not end");
            }
            // The common bytes in one tight loop.
            const char* q = p_;
            while (q != end_ && *q != '"' && *q != '\\' && *q != '\n' && *q != '\r' && *q != '\0') ++q;
            p_ = q;
            // The chunk ended inside the string; the top of the loop loads the next chunk or
            // fails.
            if (p_ == end_) continue;
            // Raw line ends may stand inside a string and are counted, so positions after the
            // string stay right.
            if (*p_ == '\n' || *p_ == '\r') {
                LineEnd();
                continue;
            }
            const char c = *p_++;
            if (c == '"') break;
            if (c == '\0') {
                // Steps back so that the error's position is the NUL byte itself.
                --p_;
                word_.on = false;
                Fail(Pos(), "unexpected NUL byte in a string");
            } else if (Peek() >= 0) {  // the escaped byte, whatever it is
                if (*p_ == '\n' || *p_ == '\r') {
                    LineEnd();
                } else {
                    ++p_;
                }
            }
        }
        tok_.end = Offset();
        tok_.text = TakeMark(word_, tok_.end, tok_.held);
    }

    static std::string Where(const CSourcePos& pos) {
        return std::to_string(pos.line) + ":" + std::to_string(pos.column);
    }
    // A token shown in a message: at most 40 bytes, with control bytes turned into '?'.
    std::string Shown() const {
        switch (tok_.kind) {
        case CTok::kEnd: return "the end of the file";
        case CTok::kString: return "a string";
        default: break;
        }
        std::string text(tok_.text.substr(0, 40));
        for (char& ch : text) {
            if (static_cast<unsigned char>(ch) < 32) ch = '?';
        }
        return "'" + text + "'";
    }

    bool IsWord(std::string_view word) const { return tok_.kind == CTok::kWord && tok_.text == word; }
    // The name is copied before Advance, because tok_.text is a view that Advance invalidates.
    std::string TakeName(const char* what) {
        if (tok_.kind != CTok::kWord) Fail(tok_.pos, std::string("expected ") + what + ", got " + Shown());
        std::string name(tok_.text);
        Advance();
        return name;
    }

    // When the skip before the current token crossed a line end, the scene starts just past the
    // first such line end: "PROFILE Immersive\nShape {}" gives 18. Otherwise it starts at the end
    // of the last header statement, or at the first token when there is none.
    void ReportSceneStart() {
        if (skipLineEnd_ != 0) {
            events_.SceneStart(skipLineEnd_, true);
        } else {
            events_.SceneStart(statements_ ? lastStatementEnd_ : tok_.pos.offset, false);
        }
    }

    // ---- statements ----
    // PROFILE, COMPONENT, UNIT, META; false for anything else.
    bool HeaderStatement() {
        // words counts name or number tokens, strings counts string tokens: one name for PROFILE
        // and COMPONENT, three for UNIT, two strings for META.
        const std::string_view word = tok_.text;
        int words = 0, strings = 0;
        if (word == "PROFILE" || word == "COMPONENT") {
            words = 1;
        } else if (word == "UNIT") {
            words = 3;
        } else if (word == "META") {
            strings = 2;
        } else {
            return false;
        }
        const std::string keyword(word);
        std::uint64_t end = tok_.end;
        Advance();
        std::string parts[3];
        for (int i = 0; i < words + strings; ++i) {
            const bool ok = i < words ? tok_.kind == CTok::kWord || tok_.kind == CTok::kNumber
                                      : tok_.kind == CTok::kString;
            if (!ok) {
                Fail(tok_.pos, "expected " + std::string(i < words ? "a name" : "a string") + " after " +
                                   keyword + ", got " + Shown());
            }
            // parts keeps copies because each Advance invalidates the token's text; only UNIT uses
            // them.
            if (i < 3) parts[i] = tok_.text;
            end = tok_.end;
            Advance();
        }
        if (keyword == "UNIT") events_.Unit(parts[0], parts[1], parts[2]);
        // "COMPONENT Name : 2" spelled apart.
        if (keyword == "COMPONENT" && tok_.kind == CTok::kWord && tok_.text.starts_with(':')) {
            // ":" alone puts the level in the next token, while ":2" already holds it; "Name:2"
            // without spaces is one word, since ':' is kOther.
            const bool bare = tok_.text == ":";
            end = tok_.end;
            Advance();
            if (bare) {
                end = tok_.end;
                Advance();
            }
        }
        // These set where the scene begins when no line end follows the header.
        statements_ = true;
        lastStatementEnd_ = end;
        return true;
    }

    // Handles top-level statements and those in PROTO bodies; in VRML, IMPORT and EXPORT fall
    // through as node type names.
    void Statement() {
        if (tok_.kind == CTok::kWord) {
            const std::string_view word = tok_.text;
            if (word == "PROTO") return Proto();
            if (word == "EXTERNPROTO") return ExternProto();
            if (word == "ROUTE") return Route();
            if (x3d_ && (word == "IMPORT" || word == "EXPORT")) return ImportExport();
            if (x3d_ && (word == "PROFILE" || word == "COMPONENT" || word == "UNIT" || word == "META")) {
                HeaderStatement();
                return;
            }
        }
        NodeStatement();
    }

    // Checks the ROUTE's form and sends no event; "a.b" is one word, since '.' is kOther.
    void Route() {
        Advance();
        TakeName("a node's field after ROUTE");
        if (!IsWord("TO")) Fail(tok_.pos, "expected TO in the ROUTE, got " + Shown());
        Advance();
        TakeName("a node's field after TO");
    }

    void ImportExport() {
        const std::string keyword(tok_.text);
        Advance();
        TakeName(keyword == "IMPORT" ? "an Inline's export after IMPORT" : "a node name after EXPORT");
        if (IsWord("AS")) {
            Advance();
            TakeName("a name after AS");
        }
    }

    // A node, "DEF name node" or "USE name".
    void NodeStatement() {
        if (tok_.kind != CTok::kWord) {
            Fail(tok_.pos, "expected a node, got " + Shown());
        }
        // A DEF or USE node is placed at its DEF or USE keyword, not at its type.
        const CSourcePos at = tok_.pos;
        if (tok_.text == "USE") {
            Advance();
            const std::string name = TakeName("a name after USE");
            events_.UseNode(name, at);
            return;
        }
        std::string def;
        if (tok_.text == "DEF") {
            Advance();
            def = TakeName("a name after DEF");
            // The node's type has to follow DEF's name.
            if (tok_.kind != CTok::kWord) Fail(tok_.pos, "expected a node after DEF " + def + ", got " + Shown());
        }
        Node(def, at);
    }

    void Node(const std::string& def, const CSourcePos& at) {
        const std::string type(tok_.text);
        const CSourcePos typeAt = tok_.pos;
        Advance();
        // A node needs a body in braces.
        if (tok_.kind != CTok::kOpenBrace) {
            Fail(tok_.pos, "expected '{' after " + type + " at " + Where(typeAt) + ", got " + Shown());
        }
        // depth_ counts open nodes and PROTOs, and the limit is checked before BeginNode, so that
        // no event is sent for a node that is refused.
        if (++depth_ > kMaxNesting) Fail(tok_.pos, "nodes nested deeper than " + std::to_string(kMaxNesting) + " levels");
        // BeginNode gets the offset just past '{'.
        events_.BeginNode(type, def, at, tok_.end);
        Advance();
        while (tok_.kind != CTok::kCloseBrace) {
            // Only words may stand in a body, so the end of the stream or a stray bracket fails
            // here.
            if (tok_.kind != CTok::kWord) {
                Fail(tok_.pos, "expected '}' to close the " + type + " opened at " + Where(at));
            }
            BodyElement();
        }
        // EndNode gets the position of '}' and the offset just past it.
        events_.EndNode(tok_.pos, tok_.end);
        --depth_;
        Advance();
    }

    // The VRML97 and X3D keywords are both accepted, whichever encoding is scanned.
    static bool IsInterfaceKeyword(std::string_view word) {
        return word == "eventIn" || word == "eventOut" || word == "field" || word == "exposedField" ||
               word == "inputOnly" || word == "outputOnly" || word == "initializeOnly" ||
               word == "inputOutput";
    }
    // Only these keywords declare a default value; event declarations carry none.
    static bool HasValue(std::string_view keyword) {
        return keyword == "field" || keyword == "exposedField" || keyword == "initializeOnly" ||
               keyword == "inputOutput";
    }

    // One field, ROUTE, PROTO or Script interface declaration inside a node's braces.
    void BodyElement() {
        // Node only calls this with a word in tok_.
        const std::string_view word = tok_.text;
        if (word == "ROUTE") return Route();
        if (word == "PROTO") return Proto();
        if (word == "EXTERNPROTO") return ExternProto();
        // In a node body the declaration has no default target, so its value is parsed but not
        // reported; only an IS link goes to the events.
        if (IsInterfaceKeyword(word)) return InterfaceDeclaration(true, nullptr, true);
        CFieldText field;
        const std::string name(word);
        field.at = tok_.pos;
        Advance();
        // A node's own field values are reported.
        Value(name, field.at, true);
    }

    // "field SFVec3f name value", "eventIn SFBool name", each optionally "IS name" in a body.
    // inNode: a Script's own field, whose IS is reported as the node's field (where a PROTO's
    // field leads); else a PROTO's interface, whose default value goes to *defaultValue.
    void InterfaceDeclaration(bool withValue, CExternProtoText::CField* declared = nullptr, bool inNode = false,
                              std::string* defaultValue = nullptr) {
        const std::string keyword(tok_.text);
        Advance();
        // Type and name are copied because tok_.text changes with each Advance.
        std::string type = TakeName(("a field type after " + keyword).c_str());
        const CSourcePos at = tok_.pos;
        const std::string name = TakeName(("a field name after " + keyword).c_str());
        // The declared field's keyword, type and name are recorded for PROTO and EXTERNPROTO
        // interfaces.
        if (declared != nullptr) *declared = {keyword, std::move(type), name};
        // The IS value is built as "IS " plus the name, not taken from the source bytes, while
        // valueOffset points at the IS keyword.
        if (IsWord("IS")) {
            CFieldText field;
            field.name = name;
            field.at = at;
            field.valueOffset = tok_.pos.offset;
            Advance();
            const std::string value = "IS " + TakeName("a name after IS");
            field.value = value;
            if (inNode) events_.Field(field);
            return;
        }
        // EXTERNPROTO passes withValue false, so its declarations never parse a value.
        if (withValue && HasValue(keyword)) {
            // captured_ is set only while the default is parsed, so that Emit stores its text; it
            // is reset afterwards in case Value did not store it.
            captured_ = defaultValue;
            Value(name, at, false);
            captured_ = nullptr;
        }
    }

    // A field's value goes to the events, or (a PROTO's default) to captured_.
    void Emit(const CFieldText& field, bool report) {
        // A reported field goes to the events, and an unreported one fills a pending PROTO
        // default; otherwise the field is dropped.
        if (report) {
            events_.Field(field);
        } else if (captured_ != nullptr) {
            captured_->assign(field.value);
            captured_ = nullptr;  // the nodes of a default are not its text
        }
    }

    // A field's value, reported when report is set (declarations' defaults are not a node's).
    void Value(const std::string& name, const CSourcePos& at, bool report) {
        CFieldText field;
        field.name = name;
        field.at = at;
        // valueOffset is the stream offset of the value's first byte.
        field.valueOffset = tok_.pos.offset;
        switch (tok_.kind) {
        case CTok::kString:
            field.value = tok_.text;
            // An over-long string gives valueHeld false and an empty value.
            field.valueHeld = tok_.held;
            Emit(field, report);
            Advance();
            return;
        case CTok::kNumber: {
            // A run of numbers is one value, taken as source text from the first number to the end
            // of the last: "1, 2 3" for a vector, separators included.
            StartValueAtToken();
            std::uint64_t end = tok_.end;
            while (tok_.kind == CTok::kNumber) {
                end = tok_.end;
                Advance();
            }
            field.value = TakeMark(value_, end, field.valueHeld);
            Emit(field, report);
            return;
        }
        case CTok::kOpenBracket:
            return List(field, report);
        case CTok::kWord:
            break;
        default:
            Fail(tok_.pos, "expected a value for " + name + ", got " + Shown());
        }
        const std::string_view word = tok_.text;
        // TRUE, FALSE and NULL stand alone as values.
        if (word == "TRUE" || word == "FALSE" || word == "NULL") {
            field.value = tok_.text;
            Emit(field, report);
            Advance();
            return;
        }
        if (word == "IS") {
            StartValueAtToken();
            Advance();
            // end is taken after Advance: it is the end of the name token, so the value runs from
            // IS through the name, spacing as in the source.
            const std::uint64_t end = tok_.end;
            TakeName("a name after IS");
            field.value = TakeMark(value_, end, field.valueHeld);
            Emit(field, report);
            return;
        }
        // A node.
        field.holdsNodes = true;
        Emit(field, report);
        NodeStatement();
    }

    // [ ... ] of nodes, or of numbers, strings and booleans.
    void List(CFieldText& field, bool report) {
        const CSourcePos open = tok_.pos;
        // The value mark starts at '[', so that a data list's text includes the brackets.
        StartValueAtToken();
        Advance();
        // The first token after '[' decides: a word other than TRUE or FALSE makes a node list,
        // including a leading NULL; "[]" is taken as data.
        const bool nodes = tok_.kind == CTok::kWord && tok_.text != "TRUE" && tok_.text != "FALSE";
        if (nodes) {
            // The node list's text is not kept; the field is reported before the nodes in it.
            value_.on = false;
            field.value = {};
            field.holdsNodes = true;
            Emit(field, report);
            while (tok_.kind != CTok::kCloseBracket) {
                if (tok_.kind != CTok::kWord) {
                    Fail(tok_.pos, "expected ']' to close the list of " + std::string(field.name) +
                                       " opened at " + Where(open) +
                                       (tok_.kind == CTok::kEnd ? "" : ", got " + Shown()));
                }
                if (IsWord("NULL")) {
                    Advance();
                } else {
                    NodeStatement();
                }
            }
            Advance();
            return;
        }
        // Data: straight over the bytes to the closing bracket.
        while (tok_.kind != CTok::kCloseBracket) {
            // Braces, a nested '[' or the end of the stream cannot stand in a data list.
            if (tok_.kind == CTok::kEnd || tok_.kind == CTok::kOpenBrace || tok_.kind == CTok::kCloseBrace ||
                tok_.kind == CTok::kOpenBracket) {
                Fail(tok_.pos, "expected ']' to close the list of " + std::string(field.name) +
                                   " opened at " + Where(open) +
                                   (tok_.kind == CTok::kEnd ? "" : ", got " + Shown()));
            }
            SkipDataToken();
        }
        // The end of ']' closes the value, so "[ 0 0 0, 1 1 1 ]" is held whole.
        const std::uint64_t end = tok_.end;
        field.value = TakeMark(value_, end, field.valueHeld);
        Emit(field, report);
        Advance();
    }

    // Past the current data token to the next token, without keeping the bytes of the next
    // numbers: the fast path through coordinate lists.
    void SkipDataToken() {
        // A string is taken as a whole token, because quotes and escapes need ScanString.
        if (tok_.kind == CTok::kString) {
            Advance();
            return;
        }
        // tok_ is a number or word that ended at p_; run over plain numbers and separators.
        while (true) {
            if (p_ == end_ && !Fill()) break;
            const char* q = p_;
            while (q != end_) {
                const unsigned char cls = kClass.c[static_cast<unsigned char>(*q)];
                // Number bytes, spaces and commas go by without tokenizing; a line end, '#',
                // quote, bracket or control byte stops the run and is left for Advance.
                if (cls == kOther || cls == kSpace || cls == kComma) {
                    ++q;
                } else {
                    break;
                }
            }
            p_ = q;
            // The run reached the chunk's end; Fill saves the value mark's bytes and the run goes
            // on in the next chunk.
            if (p_ == end_) continue;
            break;
        }
        // Reads whatever token stopped the run, such as ']' or the first number on the next line.
        Advance();
    }

    // The value mark from the current token's first byte on.
    void StartValueAtToken() {
        value_.on = true;
        // A first token that was already too long makes the whole value too long.
        value_.over = !tok_.held;
        value_.start = tok_.pos.offset;
        value_.buf.clear();
        // word_.buf changes only for tokens scanned through word_, so for '[' it may still hold
        // the token before; a non-empty buf is taken only for a token that crossed chunks.
        if (!word_.buf.empty() && tok_.kind != CTok::kOpenBracket) {
            value_.buf.assign(tok_.text);  // the token ran across chunks
            // The copied token ends at p_, so the bytes still to be copied start there.
            value_.from = p_;
        } else {
            value_.from = tok_.text.data();
            // Punctuation is a view into the chunk, as is any token that did not cross one.
        }
    }

    void Proto() {
        const CSourcePos at = tok_.pos;
        Advance();
        const std::string name = TakeName("a name after PROTO");
        if (tok_.kind != CTok::kOpenBracket) Fail(tok_.pos, "expected '[' after PROTO " + name + ", got " + Shown());
        // A PROTO counts towards the same nesting limit as nodes.
        if (++depth_ > kMaxNesting) Fail(tok_.pos, "nodes nested deeper than " + std::to_string(kMaxNesting) + " levels");
        // The interface's default values are not instances either.
        events_.BeginProtoBody(name, at);
        Advance();
        while (tok_.kind != CTok::kCloseBracket) {
            if (tok_.kind != CTok::kWord || !IsInterfaceKeyword(tok_.text)) {
                Fail(tok_.pos, "expected a field declaration or ']' in PROTO " + name + ", got " + Shown());
            }
            CExternProtoText::CField declared;
            std::string value;
            // Each declaration's default text, empty when there is none, is reported with the
            // field.
            InterfaceDeclaration(true, &declared, false, &value);
            events_.ProtoInterfaceField(name, declared, value);
        }
        Advance();
        if (tok_.kind != CTok::kOpenBrace) Fail(tok_.pos, "expected '{' to open the body of PROTO " + name + ", got " + Shown());
        Advance();
        // The body holds statements up to '}'; the end of the stream fails, naming where the PROTO
        // opened.
        while (tok_.kind != CTok::kCloseBrace) {
            if (tok_.kind == CTok::kEnd) Fail(tok_.pos, "expected '}' to close the body of PROTO " + name + " opened at " + Where(at));
            Statement();
        }
        events_.EndProtoBody(tok_.pos);
        --depth_;
        Advance();
    }

    void ExternProto() {
        Advance();
        CExternProtoText declaration;
        declaration.name = TakeName("a name after EXTERNPROTO");
        const std::string& name = declaration.name;
        if (tok_.kind != CTok::kOpenBracket) Fail(tok_.pos, "expected '[' after EXTERNPROTO " + name + ", got " + Shown());
        Advance();
        while (tok_.kind != CTok::kCloseBracket) {
            if (tok_.kind != CTok::kWord || !IsInterfaceKeyword(tok_.text)) {
                Fail(tok_.pos, "expected a field declaration or ']' in EXTERNPROTO " + name + ", got " + Shown());
            }
            // Each declaration fills a new slot in fields, without a value.
            InterfaceDeclaration(false, &declaration.fields.emplace_back());
        }
        Advance();
        // Its URL: one string or a list of them.
        if (tok_.kind == CTok::kString) {
            declaration.urls.push_back(Unquoted(tok_.text));
            Advance();
        } else if (tok_.kind == CTok::kOpenBracket) {
            const CSourcePos open = tok_.pos;
            Advance();
            // The URL list may be empty; each string is stored without quotes.
            while (tok_.kind == CTok::kString) {
                declaration.urls.push_back(Unquoted(tok_.text));
                Advance();
            }
            if (tok_.kind != CTok::kCloseBracket) Fail(tok_.pos, "expected ']' to close the URL list opened at " + Where(open) + ", got " + Shown());
            Advance();
        } else {
            Fail(tok_.pos, "expected the URL of EXTERNPROTO " + name + ", got " + Shown());
        }
        // The declaration is sent once, after its URLs are parsed.
        events_.ExternProto(declaration);
    }

    // A string token's text without its quotes and escapes.
    static std::string Unquoted(std::string_view quoted) {
        // Drops the first and last byte, the quotes, and each backslash while keeping the byte
        // after it: a quoted a\"b becomes a"b.
        std::string out;
        for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
            if (quoted[i] == '\\' && i + 2 < quoted.size()) ++i;
            out += quoted[i];
        }
        return out;
    }

    CByteSource& source_;
    bool x3d_;
    CSceneEvents& events_;
    CScanError& error_;

    // begin_, p_ and end_ point into the current chunk and are null before the first chunk and
    // after the end; base_ is the stream offset of begin_.
    const char* begin_ = nullptr;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    std::uint64_t base_ = 0;
    bool eof_ = false;
    // Lines count from 1; lineStart_ is the stream offset of the current line's first byte.
    std::uint64_t line_ = 1;
    std::uint64_t lineStart_ = 0;
    std::uint64_t skipLineEnd_ = 0;  // the first line end the last skip crossed, 0 for none
    // Set once any header statement was read; lastStatementEnd_ is the offset just past the last
    // one.
    bool statements_ = false;
    std::uint64_t lastStatementEnd_ = 0;

    CMark word_;
    CMark value_;
    CToken tok_;
    // Open nodes and PROTOs, checked against kMaxNesting.
    int depth_ = 0;
    // Set only while InterfaceDeclaration parses a PROTO default.
    std::string* captured_ = nullptr;
};

}  // namespace

// Clears error before scanning; false means that error holds the message and position, with
// readFailed set when the source failed, and events may have received part of the scene.
bool ScanClassic(CByteSource& source, CSceneEncoding encoding, CSceneEvents& events, CScanError& error) {
    error = {};
    CClassicScanner scanner(source, encoding, events, error);
    try {
        scanner.Run();
    } catch (const CFail&) {
        return false;
    }
    return true;
}
