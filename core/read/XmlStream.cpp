/*
 * Wraps expat as a push parser that joins namespace and local name with '|'. Static callbacks
 * route each event to the XmlHandler and refuse any DOCTYPE. Feed pushes bytes in chunks. A parse
 * error or a handler's Stop sets stopped_ and problem_ once; after that every callback is ignored
 * and Feed returns false. depth_ counts open elements, so documents nested too deep stop with a
 * problem.
 */
#include "XmlStream.h"

#include <cstring>
#include <expat.h>

namespace tarnela::read {

struct XmlStream::Parser {
    XML_Parser p;
};

std::string_view LocalName(std::string_view name)
{
    // rfind on '|' turns "ns|sheet" into "sheet" and leaves "sheet" as it is.
    const std::size_t bar = name.rfind('|');
    return bar == name.npos ? name : name.substr(bar + 1);
}

std::string_view NamespaceOf(std::string_view name)
{
    const std::size_t bar = name.rfind('|');
    return bar == name.npos ? std::string_view() : name.substr(0, bar);
}

const char* Attribute(const char** attributes, std::string_view local)
{
    // The list alternates name and value and ends at a null name.
    for (; *attributes; attributes += 2)
        if (LocalName(attributes[0]) == local) return attributes[1];
    return nullptr;
}

const char* AttributeNs(const char** attributes, std::string_view name)
{
    for (; *attributes; attributes += 2)
        if (attributes[0] == name) return attributes[1];
    return nullptr;
}

XmlStream::XmlStream(XmlHandler& handler) : parser_(new Parser{XML_ParserCreateNS(nullptr, '|')}), handler_(handler)
{
    XML_Parser p = parser_->p;
    // The stream itself is the user data that each static callback casts back.
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &OnStart, &OnEnd);
    XML_SetCharacterDataHandler(p, &OnText);
    // Workbooks never declare a document type: refusing one refuses every
    // entity declaration with it, so nothing can expand (billion laughs).
    XML_SetStartDoctypeDeclHandler(p, &OnDoctype);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlStream::~XmlStream()
{
    XML_ParserFree(parser_->p);
    delete parser_;
}

bool XmlStream::Feed(const char* data, std::size_t size, bool last)
{
    if (stopped_) return false;
    XML_Parser p = parser_->p;
    // Expat takes int lengths.
    constexpr std::size_t kChunk = 1 << 20;
    do {
        // For example, 3 MiB given with last set goes out as three 1 MiB calls, and only the third
        // is marked final.
        const std::size_t now = size < kChunk ? size : kChunk;
        const bool end = last && now == size;
        if (XML_Parse(p, data, static_cast<int>(now), end) == XML_STATUS_ERROR) {
            // A Stop from a handler also makes XML_Parse return an error, so this check keeps the
            // handler's message, empty or not, instead of expat's.
            if (!stopped_) {
                stopped_ = true;
                problem_ = std::string("XML не читается (строка ") +
                           std::to_string(XML_GetCurrentLineNumber(p)) + ": " +
                           XML_ErrorString(XML_GetErrorCode(p)) + ")";
            }
            return false;
        }
        if (stopped_) return false;
        data += now;
        size -= now;
    } while (size > 0);
    return true;
}

void XmlStream::Stop(std::string problem)
{
    if (stopped_) return;
    stopped_ = true;
    problem_ = std::move(problem);
    // XML_FALSE makes the stop final rather than resumable.
    XML_StopParser(parser_->p, XML_FALSE);
}

void XmlStream::OnStart(void* self, const char* name, const char** attributes)
{
    auto& s = *static_cast<XmlStream*>(self);
    if (s.stopped_) return;
    // The 257th nested open element stops the parse.
    if (++s.depth_ > kMaxDepth) {
        s.Stop("XML вложен глубже " + std::to_string(kMaxDepth) + " уровней");
        return;
    }
    s.handler_.Start(name, attributes);
}

void XmlStream::OnEnd(void* self, const char* name)
{
    auto& s = *static_cast<XmlStream*>(self);
    if (s.stopped_) return;
    --s.depth_;
    s.handler_.End(name);
}

void XmlStream::OnText(void* self, const char* text, int length)
{
    auto& s = *static_cast<XmlStream*>(self);
    if (s.stopped_) return;
    s.handler_.Text(std::string_view(text, static_cast<std::size_t>(length)));
}

void XmlStream::OnDoctype(void* self, const char*, const char*, const char*, int)
{
    // The stop comes at the declaration's start, before any entity inside it is read.
    static_cast<XmlStream*>(self)->Stop("в XML объявлен тип документа (DOCTYPE)");
}

}  // namespace tarnela::read
