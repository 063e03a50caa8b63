import { mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startApp, waitFor, type Process } from "../../../scripts/harness/app";
import type { TestUser } from "../../../service/testing/launch";
import { startTestService, type TestService } from "../support/service";
import {
  holdToDictate,
  pageAnonymousId,
  signIn,
  useDictationProgram,
} from "./dictation-support";
import { removeHome } from "./support";

describe("the program with the local service", () => {
  let service: TestService;
  let app: Process;
  // Homes of its own: a session that another suite's program stored on this desktop must not
  // stand in for the one this start opens.
  const home = mkdtempSync(join(tmpdir(), "orvane-account-"));

  beforeAll(async () => {
    service = await startTestService();
    const homes: NodeJS.ProcessEnv = {};
    for (const name of ["data", "config", "cache"]) {
      mkdirSync(join(home, name));
      homes[`XDG_${name.toUpperCase()}_HOME`] = join(home, name);
    }
    app = startApp([], { ORVANE_API_BASE_URL: service.url, ...homes });
    await app.waitForOutput("Vantrel Orvane démarré avec succès");
  });

  afterAll(async () => {
    await app?.stop();
    await service?.stop();
    removeHome(home);
  });

  it("opens an anonymous session from the main window", async () => {
    await waitFor(
      "an anonymous session",
      async () => ((await service.anonymousSessions()).length ? true : undefined),
      60_000,
    );
    const { requests } = (await service.control("GET", "/requests")) as { requests: unknown[] };
    expect(requests).toContainEqual(
      expect.objectContaining({ operation: "auth.anonymous", status: 200, auth: "none" }),
    );
  });
});

// A sign-in written into "orvane-auth" by another page (as the portal's callback does), then a
// reload of the main page 50 ms later, with the overlay's and the widget's pages loaded: none of
// the windows may write its older, signed-out record back over the new one.
describe("a sign-in written by another page, then a reload", () => {
  const program = useDictationProgram("orvane-signin-reload-");
  const page = () => program.page;

  /** The main, overlay and widget windows, once each page has loaded. */
  const loadedViews = () =>
    waitFor(
      "the main, overlay and widget pages loaded",
      async () => {
        const views = new Map<string, string>();
        for (const handle of await page().windowHandles()) {
          await page().switchToWindow(handle);
          const [view, loaded] = await page().execute<[string | null, boolean]>(
            `return [new URLSearchParams(location.search).get("view"),
                     document.readyState === "complete"];`,
          );
          if (loaded) views.set(view ?? "main", handle);
        }
        return ["main", "overlay", "ambient-widget"].every((v) => views.has(v)) ? views : undefined;
      },
      60_000,
    );

  const ownerOf = async (sessionId: string) =>
    (await program.view.recordings()).find((r) => r.session_id === sessionId)?.owner_kind;

  it("keeps the new record, asks the service about the session and dictates for the user", async () => {
    const { view, service, mic } = program;
    await pageAnonymousId(page());
    await view.script("Toux sèche depuis trois jours.");
    expect(await ownerOf(await holdToDictate(view, mic, 1))).toBe("anonymous");

    const views = await loadedViews();
    await page().switchToWindow(views.get("main")!);
    const user = (await service.control("POST", "/users", {})) as TestUser;
    const asked = (await view.requests("auth.me")).length;
    await signIn(page(), user, { email: "medecin@exemple.fr" }, { reloadAfterMs: 50 });

    await waitFor("the session's profile asked", async () =>
      (await view.requests("auth.me")).length > asked ? true : undefined,
    );
    const stored = await page().execute<{ state: Record<string, unknown> } | null>(
      `return JSON.parse(localStorage.getItem("orvane-auth") ?? "null");`,
    );
    expect(stored?.state).toMatchObject({ isAuthenticated: true, user: { id: user.user_id } });
    await view.script("Examen clinique sans particularité.");
    expect(await ownerOf(await holdToDictate(view, mic, 1))).toBe("user");
  });
});
