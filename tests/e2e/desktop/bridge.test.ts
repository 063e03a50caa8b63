import { beforeAll, describe, expect, it } from "vitest";

import { invoke } from "../../../scripts/harness/webdriver";
import { useProgram } from "./support";

describe("the main page's bridge, driven through WebKitWebDriver", () => {
  const program = useProgram();

  beforeAll(async () => {
    await program.driver.process.waitForOutput("Vantrel Orvane démarré avec succès");
  });

  it("loads the main page from the program's own scheme", async () => {
    // The window opens index.html; the router then replaces that unknown path with "/".
    expect(await program.page.url()).toMatch(/^orvane:\/\/localhost\/(index\.html)?$/);
  });

  it.each([
    ["get_app_info", {}, "Vantrel Orvane v0.3.0"],
    ["get_platform", {}, "linux"],
  ])("answers %s", async (name, args, expected) => {
    expect(await invoke(program.page, name, args)).toEqual({ ok: true, value: expected });
  });

  it("rejects inject_text without text", async () => {
    expect(await invoke(program.page, "inject_text", {})).toEqual({
      ok: false,
      error:
        "invalid args `text` for command `inject_text`: command inject_text missing required key text",
    });
  });

  it("rejects unknown names, case variants included, with the name as sent", async () => {
    for (const name of ["Get_Platform", "get_platform ", "no_such_command"]) {
      expect(await invoke(program.page, name)).toEqual({
        ok: false,
        error: `Command ${name} not found`,
      });
    }
  });

  it("refuses a module command that the permission list does not grant", async () => {
    expect(await invoke(program.page, "plugin:nosuch|nothing")).toEqual({
      ok: false,
      error: "Command plugin:nosuch|nothing not allowed by ACL",
    });
  });
});

describe("events between the windows, through the event module", () => {
  const program = useProgram();

  it("delivers an emit to the page's listeners with the payload's key order kept", async () => {
    const received = await program.page.executeAsync<string>(
      `const done = arguments[0];
       const id = window.__ORVANE__.listen("orvane:state", (e) => { window.__ORVANE__.unlisten(id); done(JSON.stringify(e)); });
       window.__ORVANE__.invoke("plugin:event|emit", { event: "orvane:state", payload: { status: "recording", level: 0.5, a: 1 } })
         .catch((error) => done("rejected: " + error));`,
    );
    expect(JSON.parse(received)).toMatchObject({ event: "orvane:state" });
    expect(received).toContain('"payload":{"status":"recording","level":0.5,"a":1}');
  });
});
