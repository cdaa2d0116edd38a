/* A DSP plug-in built by the tests in several variants (compile definitions below), so that the
 * host meets real libraries: good ones, ones it must refuse, and modules that misbehave.
 *
 * Every call is appended as one line to the file named by the environment variable
 * QVTEST_DSP_LOG (when set): "<name> <event> <index> <a> <b>", so the tests can see what the host
 * called, in which order, and that the library really was loaded and unloaded.
 *
 * QVTEST_NAME     name used in the log (a string literal)
 * QVTEST_VERSION  header version (default 0x0100)
 * QVTEST_KIND     0 gain: module 0 halves 16-bit and float samples, module 1 appends one silent
 *                   frame when there is room
 *                 1 no module
 *                 2 no export of that name (the function is exported under another name)
 *                 3 export that gives no header
 *                 4 misbehaving: module 0 claims more than the capacity, module 1 returns a part
 *                   of a frame, module 2 returns -1, module 3 declines activation
 */
#include "qvdspplugin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef QVTEST_VERSION
#define QVTEST_VERSION 0x0100
#endif

static void Log(const char* event, int index, long a, long b) {
    const char* path = getenv("QVTEST_DSP_LOG");
    if (!path) return;
    FILE* file = fopen(path, "a");
    if (!file) return;
    fprintf(file, "%s %s %d %ld %ld\n", QVTEST_NAME, event, index, a, b);
    fclose(file);
}

__attribute__((constructor)) static void OnLoad(void) {
    Log("load", -1, 0, 0);
}

__attribute__((destructor)) static void OnUnload(void) {
    Log("unload", -1, 0, 0);
}

static TqvDSPPluginHeader header;
static TqvDSPPluginModule modules[4];
static int moduleCount;
static const char16_t description[] = u"Test plug-in " QVTEST_NAME;

static int32_t Activate(int32_t index) {
    /* Shows what the host had written into the header by now. */
    const char* path = header.libraryPath ? header.libraryPath : "";
    const size_t n = strlen(path), m = strlen(QVTEST_NAME ".so");
    const int pathIsOwn = n >= m && strcmp(path + n - m, QVTEST_NAME ".so") == 0;
    Log("activate", index, (long)header.ownerWindow, pathIsOwn);
    return QVTEST_KIND == 4 && index == 3 ? 1 : 0;
}

static void Deactivate(int32_t index) {
    Log("deactivate", index, 0, 0);
}

static void Flush(int32_t index) {
    Log("flush", index, 0, 0);
}

static int32_t Process(int32_t index, void* buffer, int32_t length, int32_t capacity,
                       int32_t channels, int32_t bits, int32_t rate, int32_t isFloat) {
    Log("process", index, length, capacity);
    Log("format", index, channels * 1000 + bits * 10 + isFloat, rate);
    const int32_t frame = channels * bits / 8;
    if (QVTEST_KIND == 4) {
        if (index == 0) return capacity + frame;
        if (index == 1) return length - 1;
        return -1;
    }
    if (index == 1) {
        if (length + frame > capacity) return length;
        memset((char*)buffer + length, bits == 8 ? 128 : 0, (size_t)frame);
        return length + frame;
    }
    if (isFloat) {
        float* s = (float*)buffer;
        for (int32_t i = 0; i < length / 4; ++i) s[i] *= 0.5f;
    } else if (bits == 16) {
        int16_t* s = (int16_t*)buffer;
        for (int32_t i = 0; i < length / 2; ++i) s[i] = (int16_t)(s[i] / 2);
    }
    return length;
}

static TqvDSPPluginModule* GetModule(int32_t index) {
    Log("getmodule", index, 0, 0);
    return index >= 0 && index < moduleCount ? &modules[index] : NULL;
}

#if QVTEST_KIND == 2
#define qvDSPPluginGetHeader qvDSPPluginHeaderOfAnotherName
#endif

__attribute__((visibility("default"))) TqvDSPPluginHeader* qvDSPPluginGetHeader(void) {
    Log("header", -1, 0, 0);
    if (QVTEST_KIND == 3) return NULL;
    moduleCount = QVTEST_KIND == 1 ? 0 : QVTEST_KIND == 4 ? 4 : 2;
    for (int i = 0; i < moduleCount; ++i) {
        modules[i].activate = Activate;
        modules[i].deactivate = Deactivate;
        modules[i].process = Process;
        modules[i].flush = Flush;
    }
    header.version = QVTEST_VERSION;
    header.description = description;
    header.getModule = GetModule;
    return &header;
}
