/*
 * Builds the XML text of a property list from a PlistValue tree, and provides two independent byte
 * encoders, base64 and gzip. The static PlistValue constructors set the kind and fill only the
 * field that kind uses. writePlist wraps the recursive writer, which indents each nesting level by
 * one tab and escapes strings and keys. Numbers are stored as already formatted text, so the
 * writer copies them without converting.
 */
#include "tools/asset_gen/Documents.h"

#include <zlib.h>

#include <charconv>
#include <cstring>

namespace assetgen {

namespace {

// Only &, < and > are replaced; quotes pass through because the writer places text only in element
// content, never in attributes.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void write(const PlistValue& value, int depth, std::string& out) {
    // Each nesting level adds one tab, so a value at depth 2 starts with two tabs.
    const std::string indent(size_t(depth), '\t');
    switch (value.kind) {
        case PlistValue::Kind::String:
            out += indent + "<string>" + escaped(value.text) + "</string>\n";
            break;
        case PlistValue::Kind::Real:
            // Real and integer text goes out unescaped, since the constructors produce it with
            // to_chars or to_string.
            out += indent + "<real>" + value.text + "</real>\n";
            break;
        case PlistValue::Kind::Integer:
            out += indent + "<integer>" + value.text + "</integer>\n";
            break;
        case PlistValue::Kind::Boolean:
            out += indent + (value.boolean ? "<true/>\n" : "<false/>\n");
            break;
        case PlistValue::Kind::Array:
            // An empty array becomes the self-closing <array/>, but an empty dict is not
            // special-cased and still gets an opening and a closing tag.
            if (value.items.empty()) {
                out += indent + "<array/>\n";
                break;
            }
            out += indent + "<array>\n";
            for (const PlistValue& item : value.items) {
                write(item, depth + 1, out);
            }
            out += indent + "</array>\n";
            break;
        case PlistValue::Kind::Dict:
            out += indent + "<dict>\n";
            // Entries go out in vector order with no sorting and no duplicate check, so a repeated
            // key is written twice.
            for (const auto& entry : value.entries) {
                // The key sits one tab deeper than <dict>, and the value is written at depth + 1,
                // so the two line up.
                out += indent + "\t<key>" + escaped(entry.first) + "</key>\n";
                write(entry.second, depth + 1, out);
            }
            out += indent + "</dict>\n";
            break;
    }
}

}  // namespace

PlistValue PlistValue::string(std::string text) {
    PlistValue v;
    v.kind = Kind::String;
    v.text = std::move(text);
    return v;
}

PlistValue PlistValue::real(double value) {
    PlistValue v;
    v.kind = Kind::Real;
    char buffer[64];
    // to_chars with no format gives the shortest text that reads back to the same double, e.g. 0.1
    // gives "0.1" and 2.0 gives "2"; 64 characters is enough for any double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    v.text.assign(buffer, result.ptr);
    return v;
}

PlistValue PlistValue::integer(long long value) {
    PlistValue v;
    v.kind = Kind::Integer;
    v.text = std::to_string(value);
    return v;
}

PlistValue PlistValue::boolean_(bool value) {
    PlistValue v;
    v.kind = Kind::Boolean;
    v.boolean = value;
    return v;
}

PlistValue PlistValue::array(std::vector<PlistValue> items) {
    PlistValue v;
    v.kind = Kind::Array;
    v.items = std::move(items);
    return v;
}

PlistValue PlistValue::dict(std::vector<std::pair<std::string, PlistValue>> entries) {
    PlistValue v;
    v.kind = Kind::Dict;
    v.entries = std::move(entries);
    return v;
}

std::string writePlist(const PlistValue& root) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    write(root, 0, out);
    out += "</plist>\n";
    return out;
}

std::string base64(const std::vector<unsigned char>& bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Only whole 3-byte groups are handled here; i + 2 < size stops before a trailing one or two
    // bytes. With 5 bytes, for example, one group is encoded and 2 bytes are left over.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    if (i < bytes.size()) {
        // The tail becomes two characters plus "==" for one byte, or three characters plus "=" for
        // two bytes. For example, the single byte 0x4D gives indices 19 and 16, which is "TQ==".
        const unsigned n = (bytes[i] << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::vector<unsigned char> gzip(const std::vector<unsigned char>& bytes) {
    std::vector<unsigned char> out;
    z_stream stream;
    // Zeroing leaves zalloc, zfree and opaque null, so zlib uses its default allocator.
    std::memset(&stream, 0, sizeof stream);
    // Window bits 15 + 16 asks for a gzip wrapper; zlib writes a zero time and no name.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return out;
    }
    // The buffer is sized from deflateBound plus 32 spare bytes, so that one deflate call with
    // Z_FINISH is expected to finish the whole stream.
    out.resize(deflateBound(&stream, uLong(bytes.size())) + 32);
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // If the stream did not end, the result is empty rather than a partial stream, which matches
    // the empty result of a failed init.
    out.resize(result == Z_STREAM_END ? stream.total_out : 0);
    // Frees zlib's internal state on every path that got past deflateInit2.
    deflateEnd(&stream);
    return out;
}

}  // namespace assetgen
