// CSceneEvents: what a scanner of one encoding (VRML97 / X3D classic, X3D XML) reports while it
// streams through a scene, so that one model builder serves every encoding. Offsets are
// CByteSource offsets; lines and columns count from 1, columns in bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class CSceneEncoding { kVrml97, kX3dClassic, kX3dXml };
// The character set an X3D XML file declares (encoding="..."): one byte a character for all
// but UTF-8, so offsets are the file's bytes whichever it is.
enum class CXmlCharset { kUtf8, kLatin1, kAscii };

struct CSourcePos {
    std::uint64_t offset = 0;
    std::uint64_t line = 1;
    std::uint64_t column = 1;
};

// One field of a node as written. For a classic field, value is the text from the first to the
// last byte of its value (numbers as spelled, a string with its quotes); for an XML attribute it
// is the text between the quotes, entities not yet decoded, and quote is '\'' or '"'.
struct CFieldText {
    std::string_view name;
    std::string_view value;
    std::uint64_t valueOffset = 0;
    CSourcePos at;  // where the field's name starts
    char quote = 0;
    // False when the value was too long to hold (a huge MF field, a 2 GiB string): value is
    // then empty and only where it starts is known.
    bool valueHeld = true;
    // A field whose value is nodes (children [ ... ], an XML fieldValue with elements): value is
    // empty, and the nodes it holds are reported next.
    bool holdsNodes = false;
};

// An EXTERNPROTO as declared: its interface and its URLs (quotes and escapes removed).
struct CExternProtoText {
    struct CField {
        std::string keyword, type, name;  // "field", "SFFloat", "size"
    };
    std::string name;
    std::vector<CField> fields;
    std::vector<std::string> urls;
};

class CSceneEvents {
public:
    virtual ~CSceneEvents() = default;

    // Where a node added at the start of the scene goes: after the header and the PROFILE,
    // COMPONENT, UNIT and META statements (classic), just after the Scene start tag (XML).
    // atLineStart: the offset follows a line end, so the added node is followed by one; else it
    // is preceded by one. Reported once, before the first node.
    virtual void SceneStart(std::uint64_t insertOffset, bool atLineStart) = 0;

    // A node opens: its type ("Transform", "Viewpoint", a PROTO's name...), its DEF name (empty
    // when none), where its type name (or DEF) starts, and where a field that is absent is
    // inserted: just after the opening brace, or after the last attribute of the XML start tag.
    virtual void BeginNode(std::string_view type, std::string_view def, const CSourcePos& at,
                           std::uint64_t insertOffset) = 0;
    // A field of the innermost open node. Fields holding nodes (children [ ... ]) are reported
    // by name with an empty value, before the nodes they hold.
    virtual void Field(const CFieldText& field) = 0;
    // The innermost open node closes; at is where its closing '}' (or end tag, or the '/>' of an
    // empty element) starts, endOffset just after it.
    virtual void EndNode(const CSourcePos& at, std::uint64_t endOffset) = 0;
    // "USE name" where a node could stand.
    virtual void UseNode(std::string_view name, const CSourcePos& at) = 0;
    // X3D XML only: the containerField attribute of the node (after its fields) or USE just
    // reported, which names the parent's field it goes into.
    virtual void ContainerField(std::string_view /*field*/) {}
    // X3D XML only: the character set of its declaration, before the first node.
    virtual void XmlCharset(CXmlCharset /*charset*/) {}
    // A PROTO body (classic PROTO ... { body }, XML ProtoBody) opens and closes. Nodes between
    // are not instances. EXTERNPROTO declarations have no body and are not reported.
    // Classic encodings: an EXTERNPROTO declaration (whose instances are reported as nodes).
    virtual void ExternProto(const CExternProtoText& /*declaration*/) {}
    // One field of a PROTO's interface (not an EXTERNPROTO's) with its default value as written
    // (empty for none, or for nodes). Classic: just after BeginProtoBody; XML: before it.
    virtual void ProtoInterfaceField(std::string_view /*protoName*/, const CExternProtoText::CField& /*field*/,
                                     std::string_view /*value*/) {}
    // X3D XML only: an IS/connect of the innermost open node (in a PROTO body): its nodeField
    // takes the PROTO's protoField, as "nodeField IS protoField" says it in the classic encoding.
    // No bytes of the file spell that value, so it is not a Field.
    virtual void IsField(std::string_view /*nodeField*/, std::string_view /*protoField*/, const CSourcePos& /*at*/) {}
    // X3D's UNIT statement (classic) or <unit> element (XML): category "angle", "length"...,
    // the unit's name and its conversionFactor as written.
    virtual void Unit(std::string_view /*category*/, std::string_view /*name*/, std::string_view /*factor*/) {}
    virtual void BeginProtoBody(std::string_view protoName, const CSourcePos& at) = 0;
    virtual void EndProtoBody(const CSourcePos& at) = 0;
};

// Every event ignored: the base of a reader that wants only some of them.
class CSceneEventsIgnored : public CSceneEvents {
public:
    void SceneStart(std::uint64_t, bool) override {}
    void BeginNode(std::string_view, std::string_view, const CSourcePos&, std::uint64_t) override {}
    void Field(const CFieldText&) override {}
    void EndNode(const CSourcePos&, std::uint64_t) override {}
    void UseNode(std::string_view, const CSourcePos&) override {}
    void BeginProtoBody(std::string_view, const CSourcePos&) override {}
    void EndProtoBody(const CSourcePos&) override {}
};

// Why a scanner stopped.
struct CScanError {
    CSourcePos at;            // where the problem was found
    std::string message;      // e.g. "expected '}' to close the Viewpoint opened at 38:1"
    bool readFailed = false;  // the source could not be read: message is its Error()
    bool notAScene = false;   // XML whose root is not X3D: message is kNotASceneMessage, no place
};
