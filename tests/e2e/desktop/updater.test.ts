// The self-update of an installed program, end to end: a 0.3.0 installation under a temporary
// root, a release 0.3.1 signed with a key pair made here and served from 127.0.0.1, the prompt
// and the Updates pane of the main window, and the restart into the new version.
import { execFileSync } from "node:child_process";
import {
  chmodSync,
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  rmSync,
  symlinkSync,
} from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { appBinary, stopProcessTree, waitFor } from "../../../scripts/harness/app";
import { AttachedDriver, type Session } from "../../../scripts/harness/webdriver";
import { mainPageReady, STARTED_LINE } from "./dictation-support";
import { clickByText, programHomes, removeHome } from "./support";

const PROGRAM = "vantrel-orvane";
const work = mkdtempSync(join(tmpdir(), "orvane-update-"));
// Apart from the installations: a web process may still write its cache there after the end.
const homes = mkdtempSync(join(tmpdir(), "orvane-update-homes-"));

/** What the release server answers; the manifest as a function of how often it was asked. */
interface Release {
  manifest: (request: number) => { status: number; body?: string };
  archive: Buffer;
}

/** A small release host on 127.0.0.1: `/latest.json` and `/release.tar.gz`. */
class ReleaseServer {
  release: Release | undefined;
  manifestRequests = 0;
  private readonly server: Server = createServer((request, response) => {
    const release = this.release;
    if (request.url === "/latest.json" && release) {
      const { status, body } = release.manifest(++this.manifestRequests);
      response.writeHead(status, body ? { "content-type": "application/json" } : {});
      response.end(body);
    } else if (request.url === "/release.tar.gz" && release) {
      response.writeHead(200, {
        "content-type": "application/gzip",
        "content-length": release.archive.length,
      });
      response.end(release.archive);
    } else {
      response.writeHead(404);
      response.end();
    }
  });

  async start(): Promise<void> {
    await new Promise<void>((resolve) => this.server.listen(0, "127.0.0.1", resolve));
  }

  url(path: string): string {
    return `http://127.0.0.1:${(this.server.address() as AddressInfo).port}${path}`;
  }

  serve(release: Release): void {
    this.release = release;
    this.manifestRequests = 0;
  }

  stop(): Promise<void> {
    return new Promise((resolve) => this.server.close(() => resolve()));
  }
}

/**
 * The .minisig text of `archive`, signed as the release `version`: the trusted comment names the
 * version the updater binds the archive to (docs/updates.md).
 */
function sign(secretKey: string, archive: string, version: string): string {
  const comment = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:vantrel-orvane-${version}.tar.gz\tversion:${version}`;
  execFileSync("minisign", ["-S", "-s", secretKey, "-m", archive, "-t", comment]);
  return readFileSync(`${archive}.minisig`, "utf8");
}

/**
 * The key pair, the stripped program and the release 0.3.1 (archive and its .minisig text); the
 * same archive signed as an older release 0.2.9 besides.
 */
function makeRelease(): {
  pubkey: string;
  program: string;
  archive: Buffer;
  signature: string;
  olderSignature: string;
} {
  const keys = join(work, "keys");
  mkdirSync(keys);
  execFileSync("minisign", ["-G", "-W", "-p", join(keys, "pub"), "-s", join(keys, "sec")]);
  // Without its debugging sections the program is copied and packed in a moment.
  const program = join(work, PROGRAM);
  execFileSync("strip", ["--strip-debug", "-o", program, appBinary]);
  const content = join(work, "release");
  mkdirSync(join(content, "bin"), { recursive: true });
  copyFileSync(program, join(content, "bin", PROGRAM));
  chmodSync(join(content, "bin", PROGRAM), 0o755);
  const archive = join(work, "release.tar.gz");
  execFileSync("tar", ["-C", content, "-I", "gzip -1", "-cf", archive, "bin"]);
  return {
    pubkey: readFileSync(join(keys, "pub")).toString("base64"),
    program,
    archive: readFileSync(archive),
    signature: sign(join(keys, "sec"), archive, "0.3.1"),
    olderSignature: sign(join(keys, "sec"), archive, "0.2.9"),
  };
}

/** `<root>/versions/0.3.0/bin/vantrel-orvane` and `<root>/current` → versions/0.3.0. */
function makeInstallation(name: string, program: string): string {
  const root = join(work, name);
  const bin = join(root, "versions", "0.3.0", "bin");
  mkdirSync(bin, { recursive: true });
  copyFileSync(program, join(bin, PROGRAM));
  chmodSync(join(bin, PROGRAM), 0o755);
  symlinkSync(join("versions", "0.3.0"), join(root, "current"));
  return root;
}

/** The processes running a program of the installation under `root`. */
function programsOf(root: string): Array<{ pid: number; exe: string }> {
  const found: Array<{ pid: number; exe: string }> = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const exe = readlinkSync(`/proc/${entry}/exe`);
      if (exe.startsWith(`${root}/`)) found.push({ pid: Number(entry), exe });
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

async function paneText(page: Session): Promise<string> {
  return page.execute<string>(
    `return [...document.querySelectorAll('[role="dialog"]')].map((d) => d.textContent).join("\\n");`,
  );
}

async function waitForDialogText(page: Session, text: string): Promise<void> {
  await waitFor(
    `« ${text} » in a dialog`,
    async () => ((await paneText(page)).includes(text) ? true : undefined),
    60_000,
  );
}

describe("self-update of an installed program", () => {
  const server = new ReleaseServer();
  let release: ReturnType<typeof makeRelease>;
  let running: AttachedDriver | undefined;
  const roots: string[] = [];

  const manifest = (signature = release.signature) =>
    JSON.stringify({
      version: "0.3.1",
      notes: "Corrections",
      pub_date: "2026-12-16T10:00:00Z",
      platforms: {
        "linux-x86_64": { url: server.url("/release.tar.gz"), signature },
      },
    });

  /** Starts the 0.3.0 of a new installation, through `current`, and waits for the update offer. */
  async function startInstalled(name: string): Promise<{ root: string; page: Session }> {
    const root = makeInstallation(name, release.program);
    roots.push(root);
    running = await AttachedDriver.start(
      {
        ...programHomes(join(homes, name)),
        ORVANE_UPDATER_TEST: JSON.stringify({
          endpoint: server.url("/latest.json"),
          pubkey: release.pubkey,
        }),
      },
      join(root, "current", "bin", PROGRAM),
    );
    await running.program.waitForOutput(STARTED_LINE);
    const page = await running.connect();
    await mainPageReady(page);
    await waitForDialogText(page, "Version 0.3.1 disponible");
    return { root, page };
  }

  /** From the prompt: installs, then shows the Updates pane of the settings. */
  async function installFromPrompt(page: Session): Promise<void> {
    await clickByText(page, '[role="dialog"] button', "Installer maintenant");
    await clickByText(page, "aside nav button", "Paramètres");
    await clickByText(page, '[role="dialog"] nav button', "Mises à jour");
  }

  const current = (root: string) => readlinkSync(join(root, "current"));
  const staging = (root: string) =>
    existsSync(join(root, ".staging")) ? readdirSync(join(root, ".staging")) : [];

  beforeAll(async () => {
    release = makeRelease();
    await server.start();
  });

  afterEach(async () => {
    await running?.stop();
    running = undefined;
    // The restarted program is a child of the one started here, no longer ours to wait on.
    for (const root of roots) {
      for (const { pid } of programsOf(root)) await stopProcessTree(pid);
    }
  });

  afterAll(async () => {
    await server.stop();
    rmSync(work, { recursive: true, force: true });
    removeHome(homes);
  });

  it("installs 0.3.1 from the prompt and restarts into it", async () => {
    server.serve({ manifest: () => ({ status: 200, body: manifest() }), archive: release.archive });
    const { root, page } = await startInstalled("valid");

    await installFromPrompt(page);
    await waitForDialogText(page, "Mise à jour installée, redémarrage nécessaire.");
    expect(current(root)).toBe(join("versions", "0.3.1"));
    expect(readdirSync(join(root, "versions")).sort()).toEqual(["0.3.0", "0.3.1"]);
    expect(staging(root)).toEqual([]);

    const first = running!.program;
    // The press ends this program: the click comes after the script has answered.
    await page.execute(
      `const restart = [...document.querySelectorAll('[role="dialog"] button')]
         .find((b) => b.textContent.trim() === "Redémarrer maintenant");
       setTimeout(() => restart.click(), 0);`,
    );
    await first.exited;
    const started = () =>
      (first.stdout + first.stderr).split(STARTED_LINE).length - 1 >= 2 ? true : undefined;
    // The new program writes to the output it inherited.
    await waitFor("the restarted program", started, 60_000);
    expect(programsOf(root).map((p) => p.exe)).toEqual([
      join(root, "versions", "0.3.1", "bin", PROGRAM),
    ]);
    // It serves its main page on the inspector address it inherited.
    const restarted = await running!.connect();
    await mainPageReady(restarted);
  });

  const refusals: Array<{ name: string; serve: () => Release; ending: string; logged?: string }> = [
    {
      // Whoever controls the manifest serves an older release, genuinely signed, as 0.3.1: the
      // pane says so in French, the signed comment goes to the log only.
      name: "an older signed release under a newer version is refused",
      serve: () => ({
        manifest: () => ({ status: 200, body: manifest(release.olderSignature) }),
        archive: release.archive,
      }),
      ending: "Mise à jour refusée : archive signée pour la version 0.2.9, annoncée comme 0.3.1",
      logged: "version:0.2.9",
    },
    {
      name: "a tampered archive is refused",
      serve: () => {
        const archive = Buffer.from(release.archive);
        archive[archive.length >> 1]! ^= 0xff;
        return { manifest: () => ({ status: 200, body: manifest() }), archive };
      },
      ending: "Signature de la mise à jour invalide : archive altérée",
    },
    {
      name: "a release gone by the second check installs nothing",
      serve: () => ({
        manifest: (request) =>
          request === 1 ? { status: 200, body: manifest() } : { status: 204 },
        archive: release.archive,
      }),
      ending: "Vous utilisez la dernière version.",
    },
  ];

  it.each(refusals)("$name, and 0.3.0 stays current", async ({ name, serve, ending, logged }) => {
    server.serve(serve());
    const { root, page } = await startInstalled(name.replaceAll(" ", "-"));

    await installFromPrompt(page);
    await waitForDialogText(page, ending);
    expect(await paneText(page)).not.toContain("Mise à jour installée");
    if (logged) {
      expect(await paneText(page)).not.toContain(logged);
      const log = running!.program.stdout + running!.program.stderr;
      expect(log).toMatch(new RegExp(`Mise à jour refusée.*${logged}`));
    }
    expect(current(root)).toBe(join("versions", "0.3.0"));
    expect(readdirSync(join(root, "versions"))).toEqual(["0.3.0"]);
    expect(staging(root)).toEqual([]);
  });
});
