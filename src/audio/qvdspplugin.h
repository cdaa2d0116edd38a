/* The DSP plug-in interface of the Qovra player: what a plug-in library exports and the records
 * the player reads. Plain C, no Qt: plug-in authors compile against this header alone.
 *
 * A plug-in is a shared library named "dsp_<name>.so" in the folder "Plugins/" beside the player's
 * executable. It exports one function, qvDSPPluginGetHeader, with C linkage. The player loads every
 * such library at start-up, checks it, and runs each of its modules over the audio of every
 * playback graph, after its own amplifier and equalizer.
 *
 * Life of a plug-in, as the player drives it:
 *   1. Probe: the library is loaded, qvDSPPluginGetHeader is called once, getModule(0), (1), ... is
 *      called until it returns NULL, and the library is unloaded again. A library is kept only when
 *      its header has version QV_DSP_PLUGIN_VERSION and it has at least one module.
 *   2. Load: the library is loaded again, qvDSPPluginGetHeader is called twice (the player keeps
 * the second result; return the same header every time), the modules are counted as in the probe,
 *      then the player writes libraryPath and ownerWindow into the header and calls activate(i) for
 *      each module i in index order.
 *   3. Audio: process(i, ...) for every buffer and every active module, modules in index order, on
 *      the playback's streaming thread; flush(i) when playback seeks or stops.
 *   4. Unload: deactivate(i) for every active module, then the library is unloaded.
 * Calls 1, 2 and 4 come from the GUI thread; the player never calls one plug-in from two threads at
 * once.
 *
 * Audio buffers hold interleaved frames: the sample of channel c in frame f is sample number
 * f * channels + c. 8-bit samples are unsigned with 128 as silence; 16-, 24- and 32-bit samples are
 * signed little-endian, 24-bit packed in three bytes; with isFloat set, samples are 32-bit IEEE
 * floats instead. The player only passes formats with channels >= 1 and bits of 8, 16, 24 or 32.
 */
#ifndef QOVRA_QVDSPPLUGIN_H
#define QOVRA_QVDSPPLUGIN_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The header version this player loads. */
#define QV_DSP_PLUGIN_VERSION 0x0100

/* The name of the exported function that returns the header. */
#define QV_DSP_PLUGIN_EXPORT_NAME "qvDSPPluginGetHeader"

/* One processing stage of a plug-in. Owned by the plug-in and valid while the library is loaded.
 * index is always the module's own index, so one set of functions can serve several modules. */
typedef struct TqvDSPPluginModule {
    /* The plug-in's own; the player never reads them. */
    void* reserved0;
    void* reserved1;

    /* Stop processing: the module will get no further calls until it is activated again. Called
     * before the library is unloaded, only for active modules. May be NULL. */
    void (*deactivate)(int32_t index);

    /* Get ready to process. Returns 0 when the module is ready; any other value leaves the module
     * inactive, and the player never calls it again while the library stays loaded. May be NULL,
     * which makes the module active at once. */
    int32_t (*activate)(int32_t index);

    /* The plug-in's own; the player never reads it. */
    void* reserved4;

    /* Processes length bytes of audio at buffer in place and returns the new byte length. The
     * buffer has room for capacity bytes (capacity >= length): a module may lengthen the audio up
     * to capacity, and must never write beyond it. A result below 0, above capacity or not a whole
     * number of frames is refused: the player then keeps length as it was before this call. May be
     * NULL (the module then leaves the audio as it is). */
    int32_t (*process)(int32_t index, void* buffer, int32_t length, int32_t capacity,
                       int32_t channels, int32_t bitsPerSample, int32_t sampleRate,
                       int32_t isFloat);

    /* Forgets any audio held from earlier buffers (seek, stop). May be NULL. */
    void (*flush)(int32_t index);
} TqvDSPPluginModule;

/* Describes a plug-in. Owned by the plug-in and valid while the library is loaded. */
typedef struct TqvDSPPluginHeader {
    /* QV_DSP_PLUGIN_VERSION. */
    uint16_t version;

    /* The plug-in's name as the player lists it: zero-terminated UTF-16 text, or NULL. */
    const char16_t* description;

    /* Written by the player: the window a plug-in may use as the parent of its own windows (the
     * platform's window id), or 0. */
    uintptr_t ownerWindow;

    /* Written by the player after loading: the library's own file path, zero-terminated UTF-8,
     * valid while the library is loaded (for finding files that lie beside it). */
    const char* libraryPath;

    /* The module of the given index (counted from 0), or NULL past the last module. */
    TqvDSPPluginModule* (*getModule)(int32_t index);
} TqvDSPPluginHeader;

/* The one export of a plug-in library: its header, or NULL when it cannot work. */
typedef TqvDSPPluginHeader* (*TqvDSPPluginGetHeader)(void);

#ifdef __cplusplus
}
#endif

#endif /* QOVRA_QVDSPPLUGIN_H */
