import { mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startApp, waitFor, type Process } from "../../../scripts/harness/app";
import { startTestService, type TestService } from "../support/service";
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
