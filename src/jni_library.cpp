// The shared library a Java host loads. Everything it exports (JNI_OnLoad and the
// native callbacks) lives in the game library, linked in whole; this file only gives
// the shared target a translation unit of its own.
