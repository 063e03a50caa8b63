import { inject, vi } from "vitest";

// Before any module of the file loads: the client's environment points at the test service.
vi.stubEnv("VITE_API_BASE_URL", inject("serviceUrl"));

// As a browser does across origins, every request carries the page's origin: these suites
// show that the service admits the application's own calls.
const send = globalThis.fetch;
vi.stubGlobal("fetch", (input: RequestInfo | URL, init: RequestInit = {}) => {
  const headers = new Headers(init.headers ?? (input instanceof Request ? input.headers : {}));
  if (!headers.has("Origin")) headers.set("Origin", window.location.origin);
  return send(input, { ...init, headers });
});
