// Helpers for API tests: the in-process server and its clients.
