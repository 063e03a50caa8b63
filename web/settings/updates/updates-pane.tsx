import { useEffect, useState } from "react";
import { getAppInfo, isDesktopShell } from "../../shared/platform";
import { useSettingsStore, type UpdateStartupPolicy } from "../../shared/settings";
import { Button, Icon, SettingsCallout } from "../../shared/ui";
import { UPDATE_TEXTS } from "./texts";
import { useUpdaterStore, type UpdaterState } from "./updater-store";

const POLICIES: ReadonlyArray<{ value: UpdateStartupPolicy; label: string; hint: string }> = [
  { value: "prompt", label: UPDATE_TEXTS.policyPrompt, hint: UPDATE_TEXTS.policyPromptHint },
  { value: "auto", label: UPDATE_TEXTS.policyAuto, hint: UPDATE_TEXTS.policyAutoHint },
];

function StatusLine({ state }: { state: UpdaterState }) {
  const line = (text: string) => <p className="text-sm text-muted-foreground">{text}</p>;
  switch (state.status) {
    case "idle":
      return line(UPDATE_TEXTS.idle);
    case "checking":
      return line(UPDATE_TEXTS.checking);
    case "up-to-date":
      return line(UPDATE_TEXTS.upToDate);
    case "available":
      return state.info ? line(UPDATE_TEXTS.available(state.info.version)) : null;
    case "downloading":
      return line(UPDATE_TEXTS.downloading(state.progress));
    case "ready":
      return line(UPDATE_TEXTS.ready);
    case "error":
      return state.error ? (
        <SettingsCallout
          variant="danger"
          title={
            state.failedStep === "check" ? UPDATE_TEXTS.checkErrorTitle : UPDATE_TEXTS.errorTitle
          }
          body={UPDATE_TEXTS.errorBody(state.error)}
        />
      ) : null;
  }
}

function ActionButton({ state }: { state: UpdaterState }) {
  if (state.status === "ready") {
    return <Button onClick={() => void state.relaunch()}>{UPDATE_TEXTS.restartNow}</Button>;
  }
  if (state.status === "available") {
    return <Button onClick={() => void state.install()}>{UPDATE_TEXTS.downloadAndInstall}</Button>;
  }
  const busy = state.status === "checking" || state.status === "downloading";
  return (
    <Button variant="outline" disabled={busy} onClick={() => void state.check()}>
      <Icon
        icon="fa-duotone fa-solid fa-arrows-rotate"
        spin={state.status === "checking"}
        className="mr-2"
      />
      {state.status === "error" ? UPDATE_TEXTS.retry : UPDATE_TEXTS.checkNow}
    </Button>
  );
}

/** The settings pane "updates": where the update stands, the start-up policy, one action. */
export function UpdatesPane() {
  const state = useUpdaterStore();
  const policy = useSettingsStore((s) => s.updateStartupPolicy);
  const setPolicy = useSettingsStore((s) => s.setUpdateStartupPolicy);
  const [heading, setHeading] = useState<string>(UPDATE_TEXTS.productFallback);

  useEffect(() => {
    if (!isDesktopShell()) return;
    let mounted = true;
    getAppInfo().then(
      (info) => {
        if (mounted && info) setHeading(info);
      },
      () => {},
    );
    return () => {
      mounted = false;
    };
  }, []);

  return (
    <div className="flex flex-col gap-phi-4">
      <div className="flex flex-col gap-phi-2">
        <p className="font-medium">{heading}</p>
        <StatusLine state={state} />
      </div>
      <section className="flex flex-col gap-phi-2">
        <h3 className="text-sm font-semibold" id="updates-startup-heading">
          {UPDATE_TEXTS.startupHeading}
        </h3>
        <div role="radiogroup" aria-labelledby="updates-startup-heading" className="grid gap-2">
          {POLICIES.map((choice) => (
            <label
              key={choice.value}
              className="flex cursor-pointer items-start gap-phi-3 rounded-phi-md border border-border p-phi-3"
            >
              <input
                type="radio"
                name="update-startup-policy"
                value={choice.value}
                checked={policy === choice.value}
                onChange={() => setPolicy(choice.value)}
                className="mt-1"
              />
              <span className="flex flex-col">
                <span className="text-sm font-medium">{choice.label}</span>
                <span className="text-xs text-muted-foreground">{choice.hint}</span>
              </span>
            </label>
          ))}
        </div>
      </section>
      <div>
        <ActionButton state={state} />
      </div>
      {state.status === "downloading" ? (
        <p className="text-xs text-muted-foreground">{UPDATE_TEXTS.doNotClose}</p>
      ) : null}
    </div>
  );
}
