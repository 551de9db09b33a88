// The main window's side of a recording: the ways to start one, the 3-2-1
// countdown (in the page, or in its own window over the window being recorded),
// the banner or the panel while it runs, the three ways to stop, and the save
// dialog's choices.
import { effectScope, reactive, ref, watch } from 'vue'
import { emit, listen, type UnlistenFn } from '@/shell'
import * as recorderApi from '@/services/api/recorder'
import type { RecordingPreview, RecordingTarget } from '@/services/api/recorder'
import * as windowsApi from '@/services/api/windows'
import type { StartRecordingDetail } from '@/services/pageEvents'
import { useRecording } from './useRecording'

export const COUNTDOWN_START = 3
export const COUNTDOWN_TICK_MS = 1000
export const COUNTDOWN_READY_TIMEOUT_MS = 2500

export const COUNTDOWN_EVENT = 'recording-countdown'
export const COUNTDOWN_READY_EVENT = 'recording-countdown-ready'
export const PANEL_STATE_EVENT = 'recording-panel-state'
export const PANEL_STOP_EVENT = 'recording-panel-stop'

export interface RecordingOptions {
  withMovements: boolean
  target: RecordingTarget | null
}

export interface RecordingFlowDeps {
  reportError(error: unknown, context?: string): void
  /** Opens a stored macro in an editor tab of the library. */
  openMacro(macroId: string): Promise<unknown> | unknown
  navigate(location: { path: string }): unknown
}

/** A target worth using: an object with a window handle text; anything else means none. */
export function asTarget(value: unknown): RecordingTarget | null {
  if (typeof value !== 'object' || value === null) return null
  const candidate = value as Partial<RecordingTarget>
  if (typeof candidate.hwnd !== 'string' || candidate.hwnd.trim() === '') return null
  return {
    hwnd: candidate.hwnd,
    pid: typeof candidate.pid === 'number' ? candidate.pid : undefined,
    processName: typeof candidate.processName === 'string' ? candidate.processName : undefined,
    title: typeof candidate.title === 'string' ? candidate.title : undefined,
  }
}

export function createRecordingFlow(deps: RecordingFlowDeps) {
  const recording = useRecording()
  const { isRecording, recordingDuration, actionCount } = recording

  const state = reactive({
    saveOpen: false,
    preview: null as RecordingPreview | null,
    saving: false,
    lastOptions: { withMovements: true, target: null } as RecordingOptions,
    countdown: 0,
    inPageCountdown: true,
    panelShown: false,
    panelFailed: false,
    starting: false,
    f9Busy: false,
  })
  // The target of the recording under way (the panel follows it).
  const currentTarget = ref<RecordingTarget | null>(null)
  let countdownTimer: ReturnType<typeof setInterval> | undefined
  let disposed = false

  const logFailure = (what: string) => (error: unknown) => console.warn(what, error)

  // Whether the countdown window over the target may be open (the flow closes it).
  let countdownWindowOpen = false
  // While the target is being readied; its end sees to the window itself.
  let preparing = false
  function closeCountdownWindow(): void {
    countdownWindowOpen = false
    recorderApi.closeRecordingCountdown().catch(logFailure('Failed to close the countdown window:'))
  }

  function stopCountdownTimer(): void {
    if (countdownTimer !== undefined) clearInterval(countdownTimer)
    countdownTimer = undefined
  }

  /** Resolves when the countdown page says it is there, or after the time-out. */
  async function countdownWindowReady(hwnd: string): Promise<void> {
    let unlisten: UnlistenFn | undefined
    let timer: ReturnType<typeof setTimeout> | undefined
    let markReady: () => void = () => {}
    const ready = new Promise<void>((resolve) => {
      markReady = resolve
    })
    try {
      unlisten = await listen(COUNTDOWN_READY_EVENT, () => markReady())
      timer = setTimeout(() => markReady(), COUNTDOWN_READY_TIMEOUT_MS)
      countdownWindowOpen = true
      await recorderApi.openRecordingCountdown(hwnd)
      await ready
      await recorderApi.showRecordingCountdown()
    } finally {
      if (timer !== undefined) clearTimeout(timer)
      unlisten?.()
    }
  }

  /** Whether the countdown is drawn over the target rather than in this window. */
  async function prepareTarget(target: RecordingTarget): Promise<boolean> {
    try {
      await recorderApi.bringWindowToFront(target)
    } catch (error) {
      deps.reportError(error, 'Failed to bring the application to the front')
      return false
    }
    try {
      await countdownWindowReady(target.hwnd)
      return true
    } catch (error) {
      console.warn('Failed to show the countdown over the application:', error)
      closeCountdownWindow()
      return false
    }
  }

  function emitCountdown(value: number): void {
    emit(COUNTDOWN_EVENT, { value }).catch(logFailure('Failed to send the countdown:'))
  }

  async function beginRecording(withMovements: boolean): Promise<void> {
    try {
      await recording.startActualRecording(withMovements)
    } catch (error) {
      deps.reportError(error, 'Failed to start recording')
    } finally {
      state.starting = false
    }
  }

  async function startCountdown(withMovements: boolean, targetValue?: unknown): Promise<void> {
    if (disposed || state.countdown > 0 || state.starting || isRecording.value) return
    const target = asTarget(targetValue)
    state.starting = true
    state.lastOptions = { withMovements, target }
    currentTarget.value = target

    preparing = true
    const inWindow = target ? await prepareTarget(target).finally(() => (preparing = false)) : false
    preparing = false
    if (disposed) {
      state.starting = false
      if (inWindow) closeCountdownWindow()
      return
    }
    state.inPageCountdown = !inWindow
    state.panelFailed = false
    state.countdown = COUNTDOWN_START
    if (inWindow) emitCountdown(COUNTDOWN_START)

    stopCountdownTimer()
    countdownTimer = setInterval(() => {
      state.countdown = Math.max(0, state.countdown - 1)
      if (inWindow) emitCountdown(state.countdown)
      if (state.countdown > 0) return
      stopCountdownTimer()
      if (inWindow) closeCountdownWindow()
      void beginRecording(withMovements)
    }, COUNTDOWN_TICK_MS)
  }

  async function stop(): Promise<void> {
    try {
      const preview = await recording.handleStopRecording()
      if (!preview) return
      windowsApi.showMainWindow().catch(logFailure('Failed to bring Velto back to the front:'))
      state.preview = preview
      state.saveOpen = true
    } catch (error) {
      deps.reportError(error, 'Error stopping recording')
    }
  }

  async function onF9(): Promise<void> {
    if (state.f9Busy) return
    state.f9Busy = true
    try {
      if (isRecording.value) await stop()
      else if (!state.saveOpen && state.countdown === 0 && !state.starting) void startCountdown(true)
    } finally {
      state.f9Busy = false
    }
  }

  function closeSaveDialog(): void {
    state.saveOpen = false
    state.preview = null
  }

  async function save(name: string): Promise<void> {
    if (state.saving) return
    state.saving = true
    try {
      const macroId = await recorderApi.savePendingRecording(name)
      closeSaveDialog()
      await deps.openMacro(macroId)
      await deps.navigate({ path: '/macros' })
    } catch (error) {
      deps.reportError(error, 'Error saving recording')
    } finally {
      state.saving = false
    }
  }

  async function discard(): Promise<void> {
    if (state.saving) return
    try {
      await recorderApi.discardPendingRecording()
    } catch (error) {
      deps.reportError(error, 'Error discarding recording')
    }
    closeSaveDialog()
  }

  async function restart(): Promise<void> {
    if (state.saving) return
    const { withMovements, target } = state.lastOptions
    await discard()
    await startCountdown(withMovements, target)
  }

  // What the other windows and the back end's banner follow while recording.
  const scope = effectScope(true)
  scope.run(() => {
    watch(isRecording, (now) => {
      if (now) {
        const target = currentTarget.value
        if (target) {
          state.panelShown = true
          recorderApi.openRecordingPanel(target.hwnd).catch((error) => {
            state.panelShown = false
            state.panelFailed = true
            console.warn('Failed to show the recording panel over the application:', error)
          })
        }
        recorderApi
          .showRecordingOverlay(recordingDuration.value, actionCount.value)
          .catch(logFailure('Failed to show overlay:'))
      } else {
        if (state.panelShown) {
          state.panelShown = false
          recorderApi.closeRecordingPanel().catch(logFailure('Failed to close the recording panel:'))
        }
        recorderApi.hideRecordingOverlay().catch(logFailure('Failed to hide overlay:'))
      }
    })
    watch([recordingDuration, actionCount], ([duration, count]) => {
      if (state.panelShown) {
        emit(PANEL_STATE_EVENT, { duration, actionCount: count }).catch(
          logFailure('Failed to update the recording panel:'),
        )
      }
      if (isRecording.value) {
        recorderApi.updateRecordingOverlay(duration, count).catch(logFailure('Failed to update overlay:'))
      }
    })
  })

  function dispose(): void {
    disposed = true
    stopCountdownTimer()
    state.countdown = 0
    // A countdown under way when the page goes: its window must not stay over the target.
    if (countdownWindowOpen && !preparing) closeCountdownWindow()
    scope.stop()
  }

  return {
    state,
    isRecording,
    recordingDuration,
    actionCount,
    /** The in-window banner: recording with no target, or the panel could not open. */
    bannerShown: () => isRecording.value && (currentTarget.value === null || state.panelFailed),
    startCountdown,
    onStartRecording: (detail: StartRecordingDetail | null | undefined) =>
      startCountdown(detail?.withMovements !== false, detail?.target),
    onF9,
    onPanelStop: () => stop(),
    stop,
    save,
    discard,
    restart,
    dispose,
  }
}

export type RecordingFlow = ReturnType<typeof createRecordingFlow>

let shared: RecordingFlow | undefined

/** The main page's one flow: made by the frame's start-up, read by the window's layers. */
export function useRecordingFlow(deps?: RecordingFlowDeps): RecordingFlow {
  if (!shared) {
    if (!deps) throw new Error('The recording flow is not set up in this window')
    shared = createRecordingFlow(deps)
  }
  return shared
}

/** Ends the main page's flow; the next frame makes a fresh one. */
export function disposeRecordingFlow(): void {
  shared?.dispose()
  shared = undefined
}
