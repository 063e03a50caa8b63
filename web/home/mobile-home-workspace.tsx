import type { ReactNode } from "react";
import {
  ModelSelect,
  StethoscopeButton,
  AMBIENT_VIEW_TEXTS as VIEW_TEXTS,
  type AmbientConsultation,
} from "../consultation";
import {
  DictationModeSwitch,
  HOME_PANEL_TEXTS as T,
  MobileOrbButton,
  ModePreview,
  PANEL_TEXTS,
  RECENT_LISTS,
  recentListOfMode,
  WorkspaceTabs,
  type RecentListSpec,
  type WorkspaceTab,
} from "../dictation";
import type { DictationMode } from "../shared/settings";

export interface MobileHomeWorkspaceProps {
  mode: DictationMode;
  onSwitchMode: () => void;
  /** A record is open: the mode stays as it is. */
  modeLocked?: boolean;
  tab: WorkspaceTab;
  onTabChange: (tab: WorkspaceTab) => void;
  onStartDictation: () => void;
  /** Another in-app activity runs elsewhere. */
  inAppDisabled: boolean;
  /** The consultation's controls, its start being the page's. */
  consultation: AmbientConsultation;
  /** The history toggle and recent list of a record kind, where the history views offer it. */
  renderRecent?: (list: RecentListSpec) => ReactNode;
}

/** The home page on phones: one workspace at a time under the phone's tab list. */
export function MobileHomeWorkspace(props: MobileHomeWorkspaceProps) {
  const { tab, consultation: c, renderRecent } = props;
  const assistant = props.mode === "assistant";
  return (
    <div className="flex flex-col gap-phi-3 p-phi-3">
      <WorkspaceTabs active={tab} onChange={props.onTabChange} />
      <section
        role="tabpanel"
        id={`workspace-panel-${tab}`}
        aria-labelledby={`workspace-tab-${tab}`}
        className="flex flex-col items-center gap-phi-3 text-center"
      >
        {tab === "consultation" ? (
          <>
            <p className="text-sm text-muted-foreground">{T.consultationIntro}</p>
            <StethoscopeButton large label={VIEW_TEXTS.start} onClick={() => void c.start()} />
            <p className="text-sm font-medium">{T.readyToListen}</p>
            <p className="text-xs text-muted-foreground">{T.roomMicrophone}</p>
            <ModelSelect
              className="w-full"
              label={T.modelLabel}
              options={c.modelOptions}
              value={c.selectedModelId}
              onChange={c.setSelectedModelId}
            />
            {renderRecent?.(RECENT_LISTS.ambient_transcription)}
          </>
        ) : (
          <>
            <DictationModeSwitch
              mode={props.mode}
              onSwitch={props.onSwitchMode}
              locked={props.modeLocked}
            />
            {assistant ? (
              <ModePreview
                className="p-phi-2"
                input={T.assistantExample}
                caption={T.assistantArrow}
                output={T.assistantResult}
              />
            ) : null}
            <MobileOrbButton
              state="idle"
              tone={assistant ? "assistant" : "brand"}
              disabled={props.inAppDisabled}
              label={props.inAppDisabled ? T.inAppUnavailable : PANEL_TEXTS.startDictation}
              onClick={props.onStartDictation}
            />
            <p className="text-sm font-medium">{T.readyToDictate}</p>
            <p className="text-xs text-muted-foreground">{T.touchHint}</p>
            {renderRecent?.(recentListOfMode(assistant))}
          </>
        )}
      </section>
    </div>
  );
}
