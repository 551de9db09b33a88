// One screen capture at a time, whatever starts it: the area picker or the
// whole screen. The result carries the area, its picture and when it was taken.
import { ref } from 'vue'
import { captureAreaWithSelection, captureScreenArea } from '@/services/api/capture'

export interface CaptureResult {
  x: number
  y: number
  width: number
  height: number
  dataUrl: string
  timestamp: number
}

interface CommandCapture {
  x: number
  y: number
  width: number
  height: number
  data_url: string
  timestamp?: number
}

export function useAreaCapture() {
  const isCapturing = ref(false)

  function createCaptureData(result: CommandCapture): CaptureResult {
    return {
      x: result.x,
      y: result.y,
      width: result.width,
      height: result.height,
      dataUrl: result.data_url,
      timestamp: typeof result.timestamp === 'number' ? result.timestamp : Date.now(),
    }
  }

  async function executeCapture(
    capture: () => Promise<CommandCapture>,
    onSuccess: (result: CaptureResult) => void,
    onFailure: (error: unknown) => void,
  ): Promise<void> {
    if (isCapturing.value) return
    isCapturing.value = true
    try {
      const result = await capture()
      onSuccess(createCaptureData(result))
    } catch (error) {
      onFailure(error)
    } finally {
      isCapturing.value = false
    }
  }

  const startAreaCapture = (onSuccess: (r: CaptureResult) => void, onFailure: (e: unknown) => void) =>
    executeCapture(captureAreaWithSelection, onSuccess, onFailure)
  const captureFullScreen = (onSuccess: (r: CaptureResult) => void, onFailure: (e: unknown) => void) =>
    executeCapture(() => captureScreenArea({ capture_type: 'full' }), onSuccess, onFailure)

  return { isCapturing, createCaptureData, executeCapture, startAreaCapture, captureFullScreen }
}
