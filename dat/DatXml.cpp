// The Logiqx XML form, read by libxml2's push parser with a SAX handler of
// our own: the document is never held in memory, nothing outside the file is
// loaded (no network, no external DTD or entity, an entity loader that
// refuses every request), no entity is expanded, and any entity declaration
// ends the reading at once, so that neither an entity bomb nor an external
// entity gets anywhere. XML's predefined entities and character references
// are decoded, in attribute values as in text. What libxml2 reports outside
// the parser's context (bytes the document's encoding cannot convert) comes
// to the same handler as the parser's own errors while a file is read: it
// ends the reading, and nothing of libxml2's is written to standard error.
//
//   <datafile>
//     <header><name>A DAT</name>...</header>
//     <game name="A game"><description>...</description>
//       <rom name="a.d88" size="348848" crc="1a2b3c4d" md5="..." sha1="..."/>
//     </game>
//   </datafile>
//
// The root must be datafile, its children header, game or machine; in a game
// every element but rom is passed over.
//
// libxml2 is loaded when the first XML DAT is read, not at start-up: it
// brings ICU and the shared C++ runtime with it, whose loading would more
// than double the time of every d88info run.
#include "DatParse.h"

#ifdef D88_HAVE_LIBXML2

#include <dlfcn.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace d88 {
namespace {

// The functions of libxml2 used here, from the library as loaded.
struct LibXml2 {
    decltype(&xmlInitParser) initParser;
    decltype(&xmlSetExternalEntityLoader) setExternalEntityLoader;
    decltype(&xmlCreatePushParserCtxt) createPushParserCtxt;
    decltype(&xmlCtxtUseOptions) ctxtUseOptions;
    decltype(&xmlParseChunk) parseChunk;
    decltype(&xmlStopParser) stopParser;
    decltype(&xmlFreeParserCtxt) freeParserCtxt;
    decltype(&xmlFreeDoc) freeDoc;
    decltype(&xmlSAX2GetLineNumber) lineNumber;
    decltype(&xmlSetStructuredErrorFunc) setStructuredErrorFunc;
    decltype(&xmlSetGenericErrorFunc) setGenericErrorFunc;
};

// Every external resource the parser would load: refused.
xmlParserInputPtr refuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

// Loads libxml2 once; null with why when it cannot be.
const LibXml2* loadLibXml2(std::string& why) {
    static LibXml2 library{};
    static std::string failure;
    static const bool loaded = [] {
        void* handle = dlopen(D88_LIBXML2_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* error = dlerror();
            failure = std::string("libxml2 cannot be loaded: ") + (error != nullptr ? error : D88_LIBXML2_SONAME);
            return false;
        }
        bool all = true;
        auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            if (function == nullptr) {
                all = false;
                failure = std::string("libxml2 has no ") + name;
            }
        };
        bind(library.initParser, "xmlInitParser");
        bind(library.setExternalEntityLoader, "xmlSetExternalEntityLoader");
        bind(library.createPushParserCtxt, "xmlCreatePushParserCtxt");
        bind(library.ctxtUseOptions, "xmlCtxtUseOptions");
        bind(library.parseChunk, "xmlParseChunk");
        bind(library.stopParser, "xmlStopParser");
        bind(library.freeParserCtxt, "xmlFreeParserCtxt");
        bind(library.freeDoc, "xmlFreeDoc");
        bind(library.lineNumber, "xmlSAX2GetLineNumber");
        bind(library.setStructuredErrorFunc, "xmlSetStructuredErrorFunc");
        bind(library.setGenericErrorFunc, "xmlSetGenericErrorFunc");
        if (!all) return false;
        library.initParser();
        library.setExternalEntityLoader(refuseExternal);
        return true;
    }();
    if (!loaded) why = failure;
    return loaded ? &library : nullptr;
}

// Appends the code point code, at most 0x10FFFF and no surrogate, as UTF-8.
void appendUtf8(std::string& out, std::uint32_t code) {
    auto byte = [&](std::uint32_t value) { out += static_cast<char>(static_cast<unsigned char>(value)); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | code >> 6);
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        byte(0xE0 | code >> 12);
        byte(0x80 | (code >> 6 & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | code >> 18);
        byte(0x80 | (code >> 12 & 0x3F));
        byte(0x80 | (code >> 6 & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

// The reference that starts at p (at its &) and ends before end: its code
// point and the byte past its ;, or false when there is none such.
bool readReference(const char* p, const char* end, std::uint32_t& code, const char*& next) {
    const char* q = p + 1;
    if (q < end && *q == '#') {
        ++q;
        const bool isHex = q < end && *q == 'x';
        if (isHex) ++q;
        const char* digits = q;
        code = 0;
        for (; q < end && *q != ';'; ++q) {
            std::uint32_t digit = 0;
            if (*q >= '0' && *q <= '9') {
                digit = static_cast<std::uint32_t>(*q - '0');
            } else if (isHex && ((*q >= 'a' && *q <= 'f') || (*q >= 'A' && *q <= 'F'))) {
                digit = static_cast<std::uint32_t>((*q | 0x20) - 'a' + 10);
            } else {
                return false;
            }
            code = code * (isHex ? 16u : 10u) + digit;
            if (code > 0x10FFFF) return false;
        }
        if (q == digits || q == end || code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return false;
        next = q + 1;
        return true;
    }
    static const struct {
        const char* name;
        char meant;
    } kPredefined[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    for (const auto& entity : kPredefined) {
        const std::size_t length = std::strlen(entity.name);
        if (static_cast<std::size_t>(end - q) >= length && std::memcmp(q, entity.name, length) == 0) {
            code = static_cast<unsigned char>(entity.meant);
            next = q + length;
            return true;
        }
    }
    return false;
}

// An attribute's value as libxml2 gives it with entities unexpanded: each
// & it read as a reference is left written "&#38;" (a release may leave
// other references too), so the predefined entities and character
// references in it are decoded here, once, left to right. No other & can be
// in it, a bare one not being well-formed.
std::string decodedValue(const xmlChar* begin, const xmlChar* end) {
    const char* p = reinterpret_cast<const char*>(begin);
    const char* const last = reinterpret_cast<const char*>(end);
    std::string out;
    out.reserve(static_cast<std::size_t>(last - p));
    while (p < last) {
        std::uint32_t code = 0;
        const char* next = nullptr;
        if (*p == '&' && readReference(p, last, code, next)) {
            appendUtf8(out, code);
            p = next;
        } else {
            out += *p++;
        }
    }
    return out;
}

enum class Place { Document, Datafile, Header, HeaderName, Game, Other };

class XmlReader {
public:
    XmlReader(DatStream& in, DatBuilder& builder) : in_(in), builder_(builder) {}

    bool read(std::string& why) {
        xml_ = loadLibXml2(why);
        if (xml_ == nullptr) return false;

        xmlSAXHandler sax;
        std::memset(&sax, 0, sizeof sax);
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = onStart;
        sax.endElementNs = onEnd;
        sax.characters = onCharacters;
        sax.cdataBlock = onCharacters;
        sax.entityDecl = onEntityDecl;
        sax.unparsedEntityDecl = onUnparsedEntityDecl;
        sax.getEntity = onGetEntity;
        sax.getParameterEntity = onGetEntity;
        sax.resolveEntity = onResolveEntity;
        sax.reference = onReference;
        sax.serror = onError;

        // Errors libxml2 raises with no parser at hand, such as bytes the
        // document's encoding cannot convert (after which it stops parsing
        // and tells the SAX handler nothing), come to onError too while this
        // file is read; its plain messages, bound for standard error, are
        // dropped.
        xml_->setStructuredErrorFunc(this, onError);
        xml_->setGenericErrorFunc(this, onGenericError);
        struct Restore {
            const LibXml2* xml;
            ~Restore() {
                xml->setStructuredErrorFunc(nullptr, nullptr);
                xml->setGenericErrorFunc(nullptr, nullptr);
            }
        } restore{xml_};

        unsigned char chunk[16 * 1024];
        std::size_t n = in_.read(chunk, sizeof chunk);
        ctxt_ = xml_->createPushParserCtxt(&sax, this, reinterpret_cast<const char*>(chunk), static_cast<int>(n), nullptr);
        if (ctxt_ == nullptr) {
            why = outside_.empty() ? "the XML parser could not be set up" : "line 1: " + outside_;
            return false;
        }
        // No NOENT (entities stay unexpanded), no DTDLOAD, no HUGE (the
        // parser's own bounds on names, values and depth stay).
        xml_->ctxtUseOptions(ctxt_, XML_PARSE_NONET);
        while (!failed() && (n = in_.read(chunk, sizeof chunk)) > 0) {
            xml_->parseChunk(ctxt_, reinterpret_cast<const char*>(chunk), static_cast<int>(n), 0);
        }
        if (!failed() && !in_.error()) xml_->parseChunk(ctxt_, nullptr, 0, 1);
        // Raised as the parser took in a chunk, before it parsed what came
        // before the failure: its line is where the parser stopped.
        if (!outside_.empty()) why_ = "line " + std::to_string(std::max(xml_->lineNumber(ctxt_), 1)) + ": " + outside_;
        const bool wellFormed = ctxt_->wellFormed != 0;
        // An entity declaration makes libxml2 keep it in a document of its
        // own even under a SAX handler; the context does not free it.
        if (ctxt_->myDoc != nullptr) xml_->freeDoc(ctxt_->myDoc);
        xml_->freeParserCtxt(ctxt_);
        ctxt_ = nullptr;
        if (in_.error()) return false;
        if (!why_.empty()) {
            why = why_;
            return false;
        }
        if (!wellFormed) {
            why = "not well-formed XML";
            return false;
        }
        if (games_ == 0) {
            why = "no game in it";
            return false;
        }
        return true;
    }

private:
    static XmlReader& self(void* context) { return *static_cast<XmlReader*>(context); }

    bool failed() const { return !why_.empty() || !outside_.empty(); }

    // Keeps the first failure and stops the parser.
    void stop(const std::string& what, int line = -1) {
        if (failed()) return;
        why_ = "line " + std::to_string(line >= 0 ? line : xml_->lineNumber(ctxt_)) + ": " + what;
        xml_->stopParser(ctxt_);
    }

    static std::string text(const xmlChar* value) { return reinterpret_cast<const char*>(value); }
    static std::string shown(const std::string& name) { return "<" + name.substr(0, 64) + ">"; }

    static void onStart(void* context, const xmlChar* localName, const xmlChar*, const xmlChar*, int, const xmlChar**,
                        int attributeCount, int, const xmlChar** attributes) {
        XmlReader& r = self(context);
        if (r.failed()) return;
        const std::string name = text(localName);
        if (static_cast<int>(r.places_.size()) >= kMaxDatDepth) {
            r.stop("elements nested more than " + std::to_string(kMaxDatDepth) + " deep");
            return;
        }
        // Attributes come as (name, prefix, URI, value, end) five at a time.
        auto attribute = [&](const char* wanted, std::string& value) {
            for (int i = 0; i < attributeCount; ++i) {
                const xmlChar** a = attributes + 5 * i;
                if (std::strcmp(reinterpret_cast<const char*>(a[0]), wanted) != 0) continue;
                value = decodedValue(a[3], a[4]);
                if (value.size() > kMaxDatValue) {
                    r.stop("a value of more than " + std::to_string(kMaxDatValue) + " bytes");
                    return false;
                }
                return true;
            }
            return false;
        };
        Place next = Place::Other;
        switch (r.places_.empty() ? Place::Document : r.places_.back()) {
            case Place::Document:
                if (name != "datafile") return r.stop("the root element is " + shown(name) + ", not <datafile>");
                next = Place::Datafile;
                break;
            case Place::Datafile:
                if (name == "header") {
                    next = Place::Header;
                } else if (name == "game" || name == "machine") {
                    std::string gameName;
                    if (!attribute("name", gameName)) {
                        if (!r.failed()) r.stop(shown(name) + " without a name");
                        return;
                    }
                    std::string why;
                    if (!r.builder_.addGame(gameName, r.game_, why)) return r.stop(why);
                    ++r.games_;
                    next = Place::Game;
                } else {
                    return r.stop(shown(name) + " in <datafile>, where <header>, <game> or <machine> belongs");
                }
                break;
            case Place::Header:
                if (name == "name") {
                    r.headerName_.clear();
                    next = Place::HeaderName;
                }
                break;
            case Place::Game:
                if (name == "rom") {
                    RomFields rom;
                    rom.hasName = attribute("name", rom.name);
                    attribute("size", rom.size);
                    attribute("crc", rom.crc);
                    attribute("md5", rom.md5);
                    attribute("sha1", rom.sha1);
                    if (r.failed()) return;
                    std::string why;
                    if (!r.builder_.addRom(r.game_, rom, why)) return r.stop(why);
                }
                break;
            case Place::HeaderName:
            case Place::Other: break;
        }
        r.places_.push_back(next);
    }

    static void onEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
        XmlReader& r = self(context);
        if (r.failed() || r.places_.empty()) return;
        if (r.places_.back() == Place::HeaderName) r.builder_.setName(r.headerName_);
        r.places_.pop_back();
    }

    static void onCharacters(void* context, const xmlChar* characters, int length) {
        XmlReader& r = self(context);
        if (r.failed() || r.places_.empty() || r.places_.back() != Place::HeaderName) return;
        if (r.headerName_.size() + static_cast<std::size_t>(length) > kMaxDatValue) {
            return r.stop("a value of more than " + std::to_string(kMaxDatValue) + " bytes");
        }
        r.headerName_.append(reinterpret_cast<const char*>(characters), static_cast<std::size_t>(length));
    }

    static void onEntityDecl(void* context, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*) {
        self(context).stop("entity declarations are refused (" + text(name).substr(0, 64) + ")");
    }

    static void onUnparsedEntityDecl(void* context, const xmlChar* name, const xmlChar*, const xmlChar*, const xmlChar*) {
        self(context).stop("entity declarations are refused (" + text(name).substr(0, 64) + ")");
    }

    static xmlEntityPtr onGetEntity(void*, const xmlChar*) { return nullptr; }

    static xmlParserInputPtr onResolveEntity(void* context, const xmlChar*, const xmlChar*) {
        self(context).stop("external entities are refused");
        return nullptr;
    }

    static void onReference(void* context, const xmlChar* name) {
        self(context).stop("the entity &" + text(name).substr(0, 64) + "; is not one of XML's own");
    }

    static void onError(void* context, xmlErrorPtr error) {
        if (error == nullptr || error->level < XML_ERR_ERROR) return;
        XmlReader& r = self(context);
        std::string message = error->message != nullptr ? error->message : "malformed XML";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        // One raised outside the parser comes in the middle of its work on a
        // chunk, which it gives up on its own: the parser must not be stopped
        // under it. It is kept, and no further chunk fed.
        if (error->ctxt == nullptr) {
            if (!r.failed()) r.outside_ = message;
            return;
        }
        r.stop(message, error->line);
    }

    // libxml2's messages as it would print them: dropped, since each comes
    // with an error onError is given, or after one.
    static void onGenericError(void*, const char*, ...) {}

    DatStream& in_;
    DatBuilder& builder_;
    const LibXml2* xml_ = nullptr;
    xmlParserCtxtPtr ctxt_ = nullptr;
    std::vector<Place> places_;
    std::uint32_t game_ = 0;
    int games_ = 0;
    std::string headerName_;
    std::string why_;
    std::string outside_;  // the first error libxml2 raised outside the parser
};

}  // namespace

bool readsXmlDats() { return true; }

bool readXmlDat(DatStream& in, DatBuilder& builder, std::string& why) { return XmlReader(in, builder).read(why); }

}  // namespace d88

#else

namespace d88 {

bool readsXmlDats() { return false; }

bool readXmlDat(DatStream&, DatBuilder&, std::string& why) {
    why = "this build reads only the clrmamepro text form of DAT files, not XML";
    return false;
}

}  // namespace d88

#endif
