// Calls into subsystems that are not built yet, one module each, typed as they will be. Each
// does nothing (or the neutral answer) until its subsystem lands and replaces it.
