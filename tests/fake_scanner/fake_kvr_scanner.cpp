// A stand-in for the scanner maker's library, exporting the calls the adapter uses, so that the
// adapter's loading and enrollment run in the tests. A finger is a number 1 to 9: its image is
// filled with that number and its feature is 256 bytes of it. Built twice: as is, and without
// KvrMatchN (FAKE_KVR_WITHOUT_MATCHN) for the missing-call case.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(_WIN32)
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif
#if defined(_WIN32) && !defined(_WIN64)
#define FAKE_CALL __stdcall
#else
#define FAKE_CALL
#endif

namespace {

constexpr int kImage = 78400;
constexpr int kFeature = 256;

int g_devices = 1;
int16_t g_openResult = 0;
int g_closes = 0;
std::string g_sequence; // one character per KvrGetImage: '0' no finger, '1'..'9' a finger
size_t g_next = 0;

} // namespace

// ---- control, for the tests ----

FAKE_EXPORT void FakeKvrSetDevices(int n) {
    g_devices = n;
}
FAKE_EXPORT void FakeKvrSetOpenResult(int r) {
    g_openResult = int16_t(r);
}
// What the sensor shows at each look; the last character stays once the others are used.
FAKE_EXPORT void FakeKvrSetSequence(const char* s) {
    g_sequence = s ? s : "";
    g_next = 0;
}
FAKE_EXPORT int FakeKvrCloseCount() {
    return g_closes;
}

// ---- the library's calls ----

FAKE_EXPORT int16_t FAKE_CALL KvrFindDevice(char* buffer) {
    for (int i = 0; i < 1024; ++i)
        if (buffer[i] != 0)
            return -2; // the caller must hand a zero-filled buffer
    return int16_t(g_devices);
}

FAKE_EXPORT int16_t FAKE_CALL KvrOpenDevice(int16_t index, void*) {
    return index == 0 ? g_openResult : int16_t(-1);
}

FAKE_EXPORT int16_t FAKE_CALL KvrCloseDevice(int16_t) {
    ++g_closes;
    return 0;
}

FAKE_EXPORT int16_t FAKE_CALL KvrGetImage(int16_t, unsigned char* image, int16_t* finger) {
    char c = '0';
    if (!g_sequence.empty())
        c = g_next < g_sequence.size() ? g_sequence[g_next++] : g_sequence.back();
    const int f = c >= '1' && c <= '9' ? c - '0' : 0;
    std::memset(image, f, kImage);
    *finger = int16_t(f != 0);
    return 0;
}

FAKE_EXPORT int16_t FAKE_CALL KvrProcess(unsigned char* image, unsigned char* feature,
                                         unsigned char* work, int16_t a, int16_t b) {
    if (!work || a != 1 || b != 1 || image[0] == 0)
        return -1;
    std::memset(feature, image[0], kFeature);
    return 0;
}

// A one-pixel BMP whose blue value is the finger's number.
FAKE_EXPORT int16_t FAKE_CALL KvrSaveHueBMPFile(const char* fileName, unsigned char* image) {
    unsigned char bmp[58] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                             0,   0,   0,  1, 0, 0, 0, 1, 0, 0, 0,  1, 0, 24, 0};
    bmp[54] = image[0];
    FILE* f = std::fopen(fileName, "wb");
    if (!f)
        return -1;
    std::fwrite(bmp, 1, sizeof bmp, f);
    std::fclose(f);
    return 0;
}

FAKE_EXPORT int16_t FAKE_CALL KvrMatch(unsigned char* a, unsigned char* b, int16_t level) {
    if (level != 9)
        return -1;
    return std::memcmp(a, b, kFeature) == 0 ? 0 : 1;
}

#ifndef FAKE_KVR_WITHOUT_MATCHN
FAKE_EXPORT int16_t FAKE_CALL KvrMatchN(unsigned char* feature, unsigned char* table, int16_t count,
                                        int16_t level) {
    if (level != 9)
        return -1;
    for (int i = 0; i < count; ++i)
        if (std::memcmp(feature, table + i * kFeature, kFeature) == 0)
            return int16_t(i);
    return -1;
}
#endif

// A template file of this fake's fingers: packet C0 02 ... A9 then the finger's bytes.
FAKE_EXPORT int16_t FAKE_CALL KvrUnpackFeature(unsigned char* raw, unsigned char* feature,
                                               unsigned char* second) {
    if (raw[0] != 0xC0 || raw[1] != 0x02 || raw[7] != 0xA9)
        return -1;
    std::memset(feature, raw[8], kFeature);
    std::memset(second, raw[8], kFeature);
    return 0;
}
