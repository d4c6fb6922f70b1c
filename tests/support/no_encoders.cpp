// Loaded with LD_PRELOAD in front of FFmpeg's libavcodec: every encoder
// looked up by name is missing, as from libraries built without it.
extern "C" const void* avcodec_find_encoder_by_name(const char*) { return nullptr; }
