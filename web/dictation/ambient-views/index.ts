export { AudioLevelBars, type AudioLevelBarsProps } from "./level-bars";
export {
  CLOCK_REFRESH_MS,
  elapsedSeconds,
  formatClock,
  useElapsedSeconds,
  useListeningClock,
} from "./clock";
export { InstructionComposer, type InstructionComposerProps } from "./instruction-composer";
export { AmbientHomePanel, type AmbientHomePanelProps } from "./home-panel";
export { AmbientConsultationTab, type AmbientConsultationTabProps } from "./consultation-tab";
export { KeyCap, ModelSelect, Spinner, type ModelSelectProps } from "./pieces";
export { VIEW_TEXTS as AMBIENT_VIEW_TEXTS } from "./texts";
