#include "packed/Base64.h"
#include "packed/PackedErrors.h"

#include <QtEndian>

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace sulvana {

namespace {

// Byte values outside the alphabet's 0..63.
constexpr std::uint8_t kBlank = 0xFD; // skipped: space, tab, CR, LF
constexpr std::uint8_t kPad = 0xFE;
constexpr std::uint8_t kOther = 0xFF;
constexpr std::uint32_t kSkippedBit = 0x80000000u;

// The value of each byte, and the alphabet's values already shifted into their place in a
// 24-bit group, so that four lookups and three ORs decode a group and one test of the high bit
// tells whether all four were alphabet characters.
struct Tables {
    std::array<std::uint8_t, 256> value {};
    std::array<std::array<std::uint32_t, 256>, 4> shifted {};
};

constexpr Tables makeTables()
{
    Tables t;
    for (auto &v : t.value)
        v = kOther;
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::uint8_t i = 0; i < 64; ++i)
        t.value[static_cast<unsigned char>(alphabet[i])] = i;
    for (const char c : { ' ', '\t', '\r', '\n' })
        t.value[static_cast<unsigned char>(c)] = kBlank;
    t.value['='] = kPad;
    for (std::size_t c = 0; c < 256; ++c) {
        for (std::size_t k = 0; k < 4; ++k) {
            t.shifted[k][c] = t.value[c] >= 64 ? kSkippedBit : std::uint32_t(t.value[c]) << (18 - 6 * k);
        }
    }
    return t;
}

constexpr Tables kTables = makeTables();

inline std::uint32_t group(const unsigned char *p)
{
    return kTables.shifted[0][p[0]] | kTables.shifted[1][p[1]] | kTables.shifted[2][p[2]] | kTables.shifted[3][p[3]];
}

// Decodes whole groups, going on from an incomplete group and leaving the new one there.
// Returns the number of bytes written; stops at the first sign of damage.
std::size_t decodeGroups(const char *in, std::size_t n, char *out, Base64Group &g)
{
    const auto *p = reinterpret_cast<const unsigned char *>(in);
    const auto *const end = p + n;
    char *o = out;
    if (g.damaged)
        return 0;

    for (;;) {
        // Two whole groups at a time while nothing needs skipping. The stores write up to two
        // bytes past the decoded ones; with at least 16 characters left the bound still has
        // room for them, later output overwrites them, and in place they land on characters
        // already read. A group under way (padding included) takes the careful path.
        if (g.count == 0) {
            while (end - p >= 16) {
                const std::uint32_t x = group(p);
                const std::uint32_t y = group(p + 4);
                if ((x | y) & kSkippedBit) {
                    // A line break ahead: take the first group alone when it is whole.
                    if (x & kSkippedBit)
                        break;
                    const std::uint32_t one = qToBigEndian(x << 8);
                    std::memcpy(o, &one, sizeof one);
                    p += 4;
                    o += 3;
                    continue;
                }
                const std::uint64_t both = qToBigEndian((std::uint64_t(x) << 40) | (std::uint64_t(y) << 16));
                std::memcpy(o, &both, sizeof both);
                p += 8;
                o += 6;
            }
        }
        if (p == end)
            break;
        const std::uint8_t v = kTables.value[*p++];
        if (v == kBlank)
            continue;
        if (v == kPad) {
            // Only the final group is padded, after two or three characters, up to four.
            if (g.count < 2 || g.count + g.padding == 4) {
                g.damaged = true;
                break;
            }
            ++g.padding;
            continue;
        }
        if (v == kOther || g.padding > 0) {
            g.damaged = true;
            break;
        }
        g.acc = (g.acc << 6) | v;
        if (++g.count == 4) {
            o[0] = char(g.acc >> 16);
            o[1] = char(g.acc >> 8);
            o[2] = char(g.acc);
            o += 3;
            g.acc = 0;
            g.count = 0;
        }
    }
    return std::size_t(o - out);
}

// The bytes of the final incomplete group: two of three characters, one of two. A lone
// character and padding that does not fill the group are damage.
std::size_t finishGroup(Base64Group &g, char *out)
{
    std::size_t n = 0;
    if (g.count == 1 || (g.padding > 0 && g.count + g.padding != 4)) {
        g.damaged = true;
    } else if (g.count == 3) {
        out[0] = char(g.acc >> 10);
        out[1] = char(g.acc >> 2);
        n = 2;
    } else if (g.count == 2) {
        out[0] = char(g.acc >> 4);
        n = 1;
    }
    const bool damaged = g.damaged;
    g = Base64Group();
    g.damaged = damaged;
    return n;
}

[[noreturn]] void throwNotBase64()
{
    throw InflateError(QStringLiteral("Error"));
}

} // namespace

std::size_t decodeBase64(const char *in, std::size_t n, char *out)
{
    Base64Group g;
    const std::size_t written = decodeGroups(in, n, out, g);
    const std::size_t last = finishGroup(g, out + written);
    if (g.damaged)
        throwNotBase64();
    return written + last;
}

QByteArray decodeBase64(QByteArrayView text)
{
    const std::size_t n = std::size_t(text.size());
    QByteArray out(qsizetype(base64DecodedBound(n)), Qt::Uninitialized);
    out.truncate(qsizetype(decodeBase64(text.data(), n, out.data())));
    return out;
}

void Base64Stream::reserve(std::size_t characters)
{
    // Sized once and left uninitialised: appending within it never moves the bytes.
    m_out.resize(qMax(m_out.size(), m_size + qsizetype(base64DecodedBound(characters + 3)) + 4));
}

void Base64Stream::append(const char *in, std::size_t n)
{
    if (m_group.damaged)
        return;
    if (!staysInPlace(n)) {
        // Grown geometrically, so that many small pieces cost linear time.
        m_out.resize(qMax(need(n), m_out.size() + m_out.size() / 2));
    }
    m_size += qsizetype(decodeGroups(in, n, m_out.data() + m_size, m_group));
}

bool Base64Stream::finish()
{
    if (!staysInPlace(0))
        m_out.resize(need(0));
    m_size += qsizetype(finishGroup(m_group, m_out.data() + m_size));
    return !m_group.damaged;
}

QByteArray Base64Stream::take()
{
    const bool base64 = finish();
    m_out.truncate(m_size);
    m_size = 0;
    m_group = Base64Group();
    QByteArray bytes = std::exchange(m_out, QByteArray());
    if (!base64)
        throwNotBase64();
    return bytes;
}

} // namespace sulvana
