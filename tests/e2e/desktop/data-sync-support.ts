// The program signed in against a service of its own, its data link open: shared by the
// data link's end-to-end test and its figures.
import { mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll } from "vitest";

import type { TestUser } from "../../../service/testing/launch";
import { waitFor } from "../../../scripts/harness/app";
import type { Driver, Session } from "../../../scripts/harness/webdriver";
import { startTestService, type TestService } from "../support/service";
import { mainPageReady, signIn, STARTED_LINE } from "./dictation-support";
import { removeHome, useProgram } from "./support";

export interface SocketCounts {
  open: number;
  opened: number;
}

export interface SignedInProgram {
  readonly service: TestService;
  readonly driver: Driver;
  readonly page: Session;
  readonly user: TestUser;
  /** The token the page holds after the sign-in connected its workspace. */
  readonly workspaceToken: string;
  counts(): Promise<SocketCounts>;
  pageToken(): Promise<string | null>;
}

/** Registers the hooks of one program start; its parts are there once `beforeAll` has run. */
export function useSignedInProgram(
  options: Parameters<typeof startTestService>[0] = {},
): SignedInProgram {
  let home = "";
  const homes: Record<string, string> = {};
  let service: TestService | undefined;
  let user: TestUser | undefined;
  let workspaceToken = "";
  // Registered first, so that it runs after the program has stopped.
  afterAll(async () => {
    await service?.stop();
    removeHome(home);
  });
  beforeAll(async () => {
    // Made here, not when the file is read, so that a skipped suite leaves nothing behind.
    home = mkdtempSync(join(tmpdir(), "orvane-data-sync-"));
    for (const name of ["data", "config", "cache"]) {
      const dir = join(home, name);
      mkdirSync(dir, { recursive: true });
      homes[`XDG_${name.toUpperCase()}_HOME`] = dir;
    }
    service = await startTestService(options);
  });
  const program = useProgram(() => ({ ORVANE_API_BASE_URL: service?.url ?? "", ...homes }));

  const signedIn: SignedInProgram = {
    get service() {
      return service!;
    },
    get driver() {
      return program.driver;
    },
    get page() {
      return program.page;
    },
    get user() {
      return user!;
    },
    get workspaceToken() {
      return workspaceToken;
    },
    counts: async () =>
      (await service!.control("GET", `/data-sockets?user_id=${user!.user_id}`)) as SocketCounts,
    pageToken: () =>
      program.page.execute<string | null>(
        `return JSON.parse(localStorage.getItem("orvane-auth") ?? "{}").state?.accessToken ?? null;`,
      ),
  };

  beforeAll(async () => {
    await program.driver.process.waitForOutput(STARTED_LINE);
    await mainPageReady(program.page);
    const created = (await service!.control("POST", "/users", { first_name: "Anne" })) as TestUser;
    user = created;
    await signIn(program.page, created);
    // The sign-in connects the workspace, whose new token opens the link again.
    workspaceToken = await waitFor("the workspace's token", async () => {
      const token = await signedIn.pageToken();
      return token && token !== created.access_token ? token : undefined;
    });
    await waitFor("the data socket of that token", async () => {
      const { open, opened } = await signedIn.counts();
      return open === 1 && opened >= 2 ? true : undefined;
    });
  });
  return signedIn;
}
