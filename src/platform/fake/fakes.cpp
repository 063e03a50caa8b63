// In-memory fakes of the platform facilities live in this folder; tests link them.
