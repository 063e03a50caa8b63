// The data-synchronisation link end to end: the real program signed in against the local
// service, whose test controls close the account's data sockets, push raw frames into them,
// and stand for another device of the same account.
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import type { TestUser } from "../../../service/testing/launch";
import { waitFor } from "../../../scripts/harness/app";
import type { Session } from "../../../scripts/harness/webdriver";
import { startTestService, type TestService } from "../support/service";
import { mainPageReady, signIn, STARTED_LINE } from "./dictation-support";
import { useProgram } from "./support";

const home = mkdtempSync(join(tmpdir(), "orvane-data-sync-"));
const homes: Record<string, string> = {};
for (const name of ["data", "config", "cache"]) {
  const dir = join(home, name);
  mkdirSync(dir, { recursive: true });
  homes[`XDG_${name.toUpperCase()}_HOME`] = dir;
}

interface SocketCounts {
  open: number;
  opened: number;
}

describe("the data-synchronisation link, signed in", () => {
  let service: TestService | undefined;
  // Registered first, so that it runs after the program and the service have stopped.
  afterAll(async () => {
    await service?.stop();
    rmSync(home, { recursive: true, force: true });
  });
  beforeAll(async () => {
    // Every line the service can print, so that the token check below sees all of them.
    service = await startTestService({ log: "debug" });
  });
  const program = useProgram(() => ({
    ORVANE_API_BASE_URL: service?.url ?? "",
    ...homes,
  }));
  let user: TestUser;
  const tokens: string[] = [];
  const page = (): Session => program.page;
  const pageToken = () =>
    page().execute<string | null>(
      `return JSON.parse(localStorage.getItem("orvane-auth") ?? "{}").state?.accessToken ?? null;`,
    );
  const counts = async () =>
    (await service!.control("GET", `/data-sockets?user_id=${user.user_id}`)) as SocketCounts;

  beforeAll(async () => {
    await program.driver.process.waitForOutput(STARTED_LINE);
    await mainPageReady(page());
    user = (await service!.control("POST", "/users", {
      first_name: "Anne",
    })) as TestUser;
    await signIn(page(), user);
    tokens.push(user.access_token);
    // The sign-in connects the workspace, whose new token opens the link again.
    tokens.push(
      await waitFor("the workspace's token", async () => {
        const token = await pageToken();
        return token && token !== user.access_token ? token : undefined;
      }),
    );
    await waitFor("the data socket of that token", async () => {
      const { open, opened } = await counts();
      return open === 1 && opened >= 2 ? true : undefined;
    });
  });

  it("opens a new socket within 5 s after the service closes it with 1012", async () => {
    const before = await counts();
    const closed = await service!.control("POST", "/data-sockets/close", {
      user_id: user.user_id,
      code: 1012,
    });
    expect(closed).toEqual({ closed: 1 });
    await waitFor(
      "a new data socket",
      async () => {
        const now = await counts();
        return now.open === 1 && now.opened === before.opened + 1 ? true : undefined;
      },
      5_000,
    );
    // The link came back by itself, not through a new token.
    expect(await pageToken()).toBe(tokens[1]);
  });

  it("keeps working after frames that are not events, and shows a document posted on another device", async () => {
    const junk = [
      "pas du JSON",
      "[1,2,3]",
      "null",
      { type: "relay", payload: { id: "x" } },
      { type: "document.created", document: { title: "Sans identifiant" } },
      {
        type: "occupancy.changed",
        slot: "classic",
        occupant: { workstationId: 7 },
      },
      { type: "activity.updated", activity: { id: "a", mode: "dictée" } },
    ];
    for (const frame of junk) {
      const sent = await service!.control("POST", "/data-sockets/push", {
        user_id: user.user_id,
        frame,
      });
      expect(sent).toEqual({ sent: 1 });
    }
    await page().execute(
      `history.pushState(null, "", "/documents"); dispatchEvent(new PopStateEvent("popstate"));`,
    );

    // The phone: its own sign-in to the same account, a document, and the event it posts.
    const phone = (await service!.control("POST", `/users/${user.user_id}/sign-in`)) as TestUser;
    tokens.push(phone.access_token);
    const call = async (path: string, body: unknown) => {
      const response = await fetch(service!.url + path, {
        method: "POST",
        headers: {
          "Content-Type": "application/json",
          Authorization: `Bearer ${phone.access_token}`,
        },
        body: JSON.stringify(body),
      });
      expect(response.ok).toBe(true);
      return response.json() as Promise<Record<string, unknown>>;
    };
    const title = "Compte rendu dicté sur le téléphone";
    const wire = await call("/api/v1/documents", {
      document_type: "orvane",
      title,
      text_content: "Revu ce jour.",
      html_content: "<p>Revu ce jour.</p>",
    });
    await call("/api/v1/voice-recognition/orvane-events", {
      type: "document.created",
      document: {
        id: wire.id,
        title,
        textContent: "Revu ce jour.",
        htmlContent: "<p>Revu ce jour.</p>",
        createdAt: wire.created_at,
        updatedAt: wire.updated_at,
        status: "ready",
      },
    });
    await waitFor("the phone's document in the list", async () =>
      (await page().execute<string>(`return document.body.innerText;`)).includes(title)
        ? true
        : undefined,
    );
  });

  it("never prints an access token, in the service's output or the program's", async () => {
    const printed = [
      service!.output(),
      program.driver.process.stdout,
      program.driver.process.stderr,
    ].join("\n");
    expect(printed).toContain("POST /api/v1/voice-recognition/orvane-events 202");
    for (const token of [...tokens, await pageToken()]) expect(printed).not.toContain(token);
  });
});
