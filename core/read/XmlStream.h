// Streaming XML for the workbook readers: expat with namespaces, fed in
// pieces, refusing what a workbook never holds (a DOCTYPE, so no entity can
// expand) and nesting deeper than any real sheet.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnela::read {

// Receives the document; element names are "namespace|local" (or just
// "local" without a namespace), attributes a null-ended list of name, value.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void Start(std::string_view name, const char** attributes) = 0;
    virtual void End(std::string_view name) = 0;
    virtual void Text(std::string_view) {}
};

// The local part of a namespaced name.
std::string_view LocalName(std::string_view name);
// The namespace part, empty without one.
std::string_view NamespaceOf(std::string_view name);
// The value of the attribute with this local name (any namespace), or null.
const char* Attribute(const char** attributes, std::string_view local);
// The value of the attribute with this full name ("namespace|local"), or null.
const char* AttributeNs(const char** attributes, std::string_view name);

class XmlStream {
public:
    static constexpr int kMaxDepth = 256;

    explicit XmlStream(XmlHandler& handler);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // The next piece of the document; the last one with last set. False once
    // the document is refused or the handler stopped it: Problem() says which.
    bool Feed(const char* data, std::size_t size, bool last);
    // Called by the handler: stops the parse, with a problem or (empty) because
    // nothing more is wanted.
    void Stop(std::string problem = {});
    // Empty while all is well, or when the handler stopped without a problem.
    const std::string& Problem() const { return problem_; }
    bool Stopped() const { return stopped_; }

private:
    static void OnStart(void* self, const char* name, const char** attributes);
    static void OnEnd(void* self, const char* name);
    static void OnText(void* self, const char* text, int length);
    static void OnDoctype(void* self, const char*, const char*, const char*, int);

    struct Parser;
    Parser* parser_;
    XmlHandler& handler_;
    int depth_ = 0;
    bool stopped_ = false;
    std::string problem_;
};

}  // namespace tarnela::read
