import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startApp, waitFor, type Process } from "../../../scripts/harness/app";
import { startTestService, type TestService } from "../support/service";

describe("the program with the local service", () => {
  let service: TestService;
  let app: Process;

  beforeAll(async () => {
    service = await startTestService();
    app = startApp([], { ORVANE_API_BASE_URL: service.url });
    await app.waitForOutput("Vantrel Orvane démarré avec succès");
  });

  afterAll(async () => {
    await app?.stop();
    await service?.stop();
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
