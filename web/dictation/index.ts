export {
  finishCapturePipeline,
  startCapturePipeline,
  type CaptureStartOptions,
  type PipelineLink,
  type PipelineLinkCallbacks,
} from "./capture-pipeline";
