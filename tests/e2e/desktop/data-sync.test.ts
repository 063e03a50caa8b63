// The data-synchronisation link end to end: the real program signed in against the local
// service, whose test controls close the account's data sockets, push raw frames into them,
// and stand for another device of the same account.
import { describe, expect, it } from "vitest";

import type { TestUser } from "../../../service/testing/launch";
import { waitFor } from "../../../scripts/harness/app";
import { useSignedInProgram } from "./data-sync-support";

describe("the data-synchronisation link, signed in", () => {
  // Every line the service can print, so that the token check below sees all of them.
  const program = useSignedInProgram({ log: "debug" });
  const service = () => program.service;

  it("opens a new socket within 5 s after the service closes it with 1012", async () => {
    const before = await program.counts();
    const closed = await service().control("POST", "/data-sockets/close", {
      user_id: program.user.user_id,
      code: 1012,
    });
    expect(closed).toEqual({ closed: 1 });
    await waitFor(
      "a new data socket",
      async () => {
        const now = await program.counts();
        return now.open === 1 && now.opened === before.opened + 1 ? true : undefined;
      },
      5_000,
    );
    // The link came back by itself, not through a new token.
    expect(await program.pageToken()).toBe(program.workspaceToken);
  });

  let phoneToken = "";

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
      const sent = await service().control("POST", "/data-sockets/push", {
        user_id: program.user.user_id,
        frame,
      });
      expect(sent).toEqual({ sent: 1 });
    }
    await program.page.execute(
      `history.pushState(null, "", "/documents"); dispatchEvent(new PopStateEvent("popstate"));`,
    );

    // The phone: its own sign-in to the same account, a document, and the event it posts.
    const phone = (await service().control(
      "POST",
      `/users/${program.user.user_id}/sign-in`,
    )) as TestUser;
    phoneToken = phone.access_token;
    const call = async (path: string, body: unknown) => {
      const response = await fetch(service().url + path, {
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
      (await program.page.execute<string>(`return document.body.innerText;`)).includes(title)
        ? true
        : undefined,
    );
  });

  it("never prints an access token, in the service's output or the program's", async () => {
    const printed = [
      service().output(),
      program.driver.process.stdout,
      program.driver.process.stderr,
    ].join("\n");
    expect(printed).toContain("POST /api/v1/voice-recognition/orvane-events 202");
    for (const token of [
      program.user.access_token,
      program.workspaceToken,
      phoneToken,
      await program.pageToken(),
    ].filter(Boolean))
      expect(printed).not.toContain(token);
  });
});
