import { inject, vi } from "vitest";

// Before any module of the file loads: the client's environment points at the test service.
vi.stubEnv("VITE_API_BASE_URL", inject("serviceUrl"));
