import { spawnSync } from "node:child_process";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { appBinary, startApp, waitFor, type Process } from "../../../scripts/harness/app";
import { Driver } from "../../../scripts/harness/webdriver";
import { windowsOf } from "../../../scripts/harness/x11";

describe("the program started under Xvfb and openbox", () => {
  let app: Process;

  beforeAll(async () => {
    app = startApp();
    await app.waitForOutput("Vantrel Orvane démarré avec succès");
  });

  afterAll(async () => {
    await app?.stop();
  });

  it("logs its start at level info", () => {
    expect(app.stdout).toMatch(
      /^\S+Z\s+INFO\s+vantrel_orvane_lib:?\s+Vantrel Orvane démarré avec succès$/m,
    );
  });

  it("shows main at its definition size and keeps the floating windows unmapped", async () => {
    const windows = await waitFor("the three windows", () => {
      const found = windowsOf(app.pid);
      return found.size === 3 && found.get("main")?.mapped ? found : undefined;
    });
    expect(windows.get("main")).toMatchObject({ mapped: true, width: 987, height: 680 });
    expect(windows.get("overlay")?.mapped).toBe(false);
    expect(windows.get("ambient-widget")?.mapped).toBe(false);
    expect(windows.get("main")?.state).not.toContain("_NET_WM_STATE_ABOVE");
  });
});

describe("a start-up failure ends with status 101 and the report on standard error", () => {
  const start = (env: NodeJS.ProcessEnv) =>
    spawnSync(appBinary, [], {
      env: { ...process.env, NO_COLOR: "1", ...env },
      encoding: "utf8",
      timeout: 120_000,
    });

  it("without a display", () => {
    const result = start({ DISPLAY: "", WAYLAND_DISPLAY: "" });
    expect(result.status).toBe(101);
    expect(result.stderr).toMatch(
      /^Erreur lors du lancement de Vantrel Orvane: impossible d'ouvrir l'affichage$/m,
    );
    expect(result.stdout).not.toContain("démarré avec succès");
  });

  it("when the setup routine cannot build the tray icon", () => {
    // The icon is written under the cache home, which cannot be created here.
    const result = start({ XDG_CACHE_HOME: "/dev/null/cache" });
    expect(result.status).toBe(101);
    expect(result.stderr).toMatch(
      /^Erreur lors du lancement de Vantrel Orvane: .*\/dev\/null\/cache.*$/m,
    );
    expect(result.stdout).not.toContain("démarré avec succès");
  });
});

describe("web storage", () => {
  it("is one store for the three windows and survives a restart", async () => {
    const first = await Driver.start();
    try {
      const handles = await first.session.windowHandles();
      expect(handles).toHaveLength(3);
      await first.session.execute(`localStorage.setItem("orvane-probe", "gardé");`);
      // Read back in another window's page.
      const main = await first.session.execute<string>("return location.href;");
      let seenElsewhere: string | null = null;
      for (const handle of handles) {
        await first.session.switchToWindow(handle);
        if ((await first.session.execute<string>("return location.href;")) === main) continue;
        seenElsewhere = await first.session.execute<string | null>(
          `return localStorage.getItem("orvane-probe");`,
        );
        break;
      }
      expect(seenElsewhere).toBe("gardé");
    } finally {
      await first.stop();
    }
    const second = await Driver.start();
    try {
      expect(await second.session.execute(`return localStorage.getItem("orvane-probe");`)).toBe(
        "gardé",
      );
    } finally {
      await second.stop();
    }
  });
});
