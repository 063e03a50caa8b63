export { AudioLevelBars, type AudioLevelBarsProps } from "./level-bars";
export { InstructionComposer, type InstructionComposerProps } from "./instruction-composer";
export { AmbientHomePanel, StethoscopeButton, type AmbientHomePanelProps } from "./home-panel";
export { AmbientConsultationTab, type AmbientConsultationTabProps } from "./consultation-tab";
export { KeyCap, ModelSelect, Spinner, type ModelSelectProps } from "./pieces";
export { VIEW_TEXTS as AMBIENT_VIEW_TEXTS } from "./texts";
