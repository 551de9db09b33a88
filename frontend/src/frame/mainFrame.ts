// What the main window does around its views: listeners registered at
// start-up, the macro overlay shown and hidden around runs, desktop macro
// launches, and what closing the window means.
import { ref } from 'vue'
import { getCurrentWindow, listen, type ShellEventName, type ShellEvents, type UnlistenFn } from '@/shell'
import * as executionApi from '@/services/api/execution'
import type { DesktopMacroLaunch } from '@/services/api/execution'
import * as shortcutsApi from '@/services/api/shortcuts'
import * as windowsApi from '@/services/api/windows'
import { onPageEvent, REQUEST_APP_CLOSE, START_RECORDING, type StartRecordingDetail } from '@/services/pageEvents'

export type SettingsMap = Record<string, string>
export type CloseChoice = 'quit' | 'tray'

export const CLOSE_BEHAVIOR_KEY = 'background.closeBehavior'
export const TOUR_DELAY_MS = 1200
export const DEFAULT_OVERLAY_HIDE_DELAY_S = 3

/** The other services the frame drives; tests hand in fakes. */
export interface MainFrameDeps {
  getAllSettings(): Promise<SettingsMap>
  getSetting(key: string): Promise<string | null>
  setSetting(key: string, value: string): Promise<void>
  navigate(location: { path: string; query?: Record<string, string> }): unknown
  reportError(error: unknown, context?: string, macroName?: string): void
  playMacroEndSound(): void
  listenForMacroResults(): Promise<UnlistenFn[]>
  parseNotificationLaunch(payload: unknown): string | null
  startAutoCheck(): void
  stopAutoCheck(): void
  syncNativeShortcuts(): Promise<void>
  startTourIfFirstLaunch(countMacros: () => Promise<number>): unknown
  countMacros(): Promise<number>
  recording: {
    onF9(): void
    onPanelStop(): void
    onStartRecording(detail: StartRecordingDetail): void
    dispose(): void
  }
}

export function overlayEnabled(settings: SettingsMap): boolean {
  return settings['overlay.enabled'] !== 'false'
}

/** Seconds before the overlay hides after the last run: a finite number ≥ 1, else 3. */
export function overlayHideDelaySeconds(settings: SettingsMap): number {
  const raw = settings['overlay.hideDelaySeconds']
  const value = raw === undefined || raw === '' ? Number.NaN : Number(raw)
  return Number.isFinite(value) && value >= 1 ? value : DEFAULT_OVERLAY_HIDE_DELAY_S
}

function asLaunch(value: unknown): DesktopMacroLaunch | null {
  if (typeof value !== 'object' || value === null) return null
  const launch = value as Partial<DesktopMacroLaunch>
  if (typeof launch.macroId !== 'string' || launch.macroId === '') return null
  return { macroId: launch.macroId, showOverlay: launch.showOverlay === true }
}

export function createMainFrame(deps: MainFrameDeps) {
  const activeCount = ref(0)
  const closeDialogOpen = ref(false)
  const rememberChoice = ref(false)
  let overlayHideTimer: ReturnType<typeof setTimeout> | undefined
  let tourTimer: ReturnType<typeof setTimeout> | undefined
  const unlisteners: UnlistenFn[] = []
  let stopped = false

  function keep(unlisten: UnlistenFn): void {
    // A listener that lands after unmount is released at once.
    if (stopped) unlisten()
    else unlisteners.push(unlisten)
  }

  async function refreshActiveCount(): Promise<number> {
    try {
      const list = await executionApi.listActiveExecutions()
      activeCount.value = Array.isArray(list) ? list.length : 0
    } catch (err) {
      // Not knowing must never keep the user from closing: keep the last count.
      console.warn('Failed to list active executions:', err)
    }
    return activeCount.value
  }

  function cancelOverlayHideTimer(): void {
    if (overlayHideTimer) clearTimeout(overlayHideTimer)
    overlayHideTimer = undefined
  }

  async function desktopLaunch(value: unknown): Promise<void> {
    const launch = asLaunch(value)
    if (!launch) return
    if (launch.showOverlay) await windowsApi.showMacroOverlay(false)
    await executionApi.executeMacroByIdAsync(launch.macroId)
  }

  async function onRunStarted(): Promise<void> {
    cancelOverlayHideTimer()
    await refreshActiveCount()
    const settings = await deps.getAllSettings()
    if (overlayEnabled(settings) && settings['overlay.showOnMacroStart'] !== 'false') {
      await windowsApi.showMacroOverlay(false)
    }
  }

  async function onHideTimer(): Promise<void> {
    overlayHideTimer = undefined
    if ((await refreshActiveCount()) === 0) await windowsApi.hideMacroOverlay()
  }

  async function onRunEnded(): Promise<void> {
    deps.playMacroEndSound()
    if ((await refreshActiveCount()) !== 0) return
    const settings = await deps.getAllSettings()
    const mode = settings['overlay.displayMode'] ?? 'normal'
    if (mode !== 'normal' || settings['overlay.hideAfterExecution'] !== 'true') return
    cancelOverlayHideTimer()
    overlayHideTimer = setTimeout(
      () => {
        onHideTimer().catch((err) => deps.reportError(err, 'Unhandled promise rejection'))
      },
      overlayHideDelaySeconds(settings) * 1000,
    )
  }

  function openCloseDialog(): void {
    rememberChoice.value = false
    closeDialogOpen.value = true
  }

  async function runCloseFlow(force = false): Promise<void> {
    const count = await refreshActiveCount()
    if (count > 0 || force) {
      openCloseDialog()
      return
    }
    const behavior = await deps.getSetting(CLOSE_BEHAVIOR_KEY)
    if (behavior === 'quit' || behavior === 'tray') await choose(behavior)
    else openCloseDialog()
  }

  async function choose(choice: CloseChoice): Promise<void> {
    if (rememberChoice.value && activeCount.value === 0) {
      try {
        await deps.setSetting(CLOSE_BEHAVIOR_KEY, choice)
      } catch (err) {
        // The choice still applies now; only remembering it failed.
        deps.reportError(err, 'Saving the close behaviour')
      }
    }
    closeDialogOpen.value = false
    if (choice === 'quit') await windowsApi.quitVelto()
    else await windowsApi.hideMainWindow()
  }

  function cancelCloseDialog(): void {
    closeDialogOpen.value = false
  }

  const logFailure = (what: string) => (err: unknown) => console.warn(`${what}:`, err)
  const reportFailure = (context: string) => (err: unknown) => deps.reportError(err, context)

  /**
   * The shell's delivery does not wait for a handler's promise, so its failure is
   * handed to `failed` here (a handler that throws at once is the delivery's concern).
   */
  async function listenTo<K extends ShellEventName>(
    event: K,
    handler: (payload: ShellEvents[K]) => unknown,
    failed: (err: unknown) => void = logFailure(`Handling ${event}`),
  ): Promise<void> {
    keep(
      await listen(event, (message) => {
        const result = handler(message.payload)
        if (typeof (result as PromiseLike<unknown> | null)?.then === 'function') Promise.resolve(result).catch(failed)
      }),
    )
  }

  /**
   * The start-up sequence. Each step runs even when an earlier one failed,
   * so the window can always be closed and quit, back-end errors are always
   * shown and a pending desktop launch is always taken; the first failure is
   * passed on at the end.
   */
  async function start(): Promise<void> {
    const failures: unknown[] = []
    const step = async (run: () => unknown) => {
      try {
        await run()
      } catch (err) {
        failures.push(err)
      }
    }

    await step(() => deps.startAutoCheck())
    await step(() => {
      tourTimer = setTimeout(() => {
        tourTimer = undefined
        Promise.resolve(deps.startTourIfFirstLaunch(deps.countMacros)).catch(
          logFailure('Failed to start the guided tour'),
        )
      }, TOUR_DELAY_MS)
    })
    await step(async () => {
      try {
        await deps.syncNativeShortcuts()
      } catch (err) {
        console.warn('Failed to sync native shortcuts:', err)
      }
    })
    let settings: SettingsMap = {}
    await step(async () => {
      settings = await deps.getAllSettings()
    })
    await step(async () => {
      const shortcut = settings['overlay.globalShortcut']
      if (!shortcut) return
      try {
        await shortcutsApi.configureOverlayShortcut(shortcut, null)
      } catch (err) {
        console.warn('Failed to register overlay shortcut:', err)
      }
    })
    await step(async () => {
      const shown = settings['overlay.showOnAppStart'] === 'true' || settings['overlay.displayMode'] === 'always'
      if (overlayEnabled(settings) && shown) await windowsApi.showMacroOverlay(false)
    })
    await step(async () => {
      keep(
        await getCurrentWindow().onCloseRequested((request) => {
          request.preventDefault()
          return runCloseFlow().catch(reportFailure('Closing the window'))
        }),
      )
    })
    await step(() => listenTo('velto-quit-requested', () => runCloseFlow(true), reportFailure('Quitting')))
    await step(() => listenTo('backend-error', (payload) => deps.reportError(payload, 'Backend error')))
    await step(async () => {
      for (const unlisten of await deps.listenForMacroResults()) keep(unlisten)
    })
    await step(() =>
      listenTo(
        'notification-activated',
        (payload) => {
          const macroId = deps.parseNotificationLaunch(payload)
          if (macroId) return deps.navigate({ path: '/macros', query: { openMacroId: macroId, showExecutions: '1' } })
        },
        reportFailure('Opening the macro of a notification'),
      ),
    )
    await step(() =>
      listenTo('macro-execution-failed', (payload) => {
        if (
          payload?.background === true &&
          payload.error !== undefined &&
          payload.error !== null &&
          payload.error !== ''
        ) {
          deps.reportError(payload.error, 'Macro execution failed', payload.macroName)
        }
      }),
    )
    await step(() =>
      listenTo(
        'desktop-macro-launch-requested',
        (payload) => desktopLaunch(payload),
        reportFailure('Running a macro from the desktop'),
      ),
    )
    await step(async () => desktopLaunch(await executionApi.takePendingMacroLaunch()))
    // The overlay around runs is the page's own doing, not the user's: a failure is logged.
    await step(() =>
      listenTo('macro-execution-started', () => onRunStarted(), logFailure('Failed to show the overlay for a run')),
    )
    for (const event of ['macro-execution-completed', 'macro-execution-failed', 'macro-execution-stopped'] as const) {
      await step(() => listenTo(event, () => onRunEnded(), logFailure('Failed to follow the end of a run')))
    }
    await step(() =>
      keep(onPageEvent(REQUEST_APP_CLOSE, () => void runCloseFlow().catch(reportFailure('Closing the window')))),
    )
    await step(() => listenTo('f9-pressed', () => deps.recording.onF9()))
    await step(() => listenTo('recording-panel-stop', () => deps.recording.onPanelStop()))
    await step(() => keep(onPageEvent(START_RECORDING, (detail) => deps.recording.onStartRecording(detail))))

    if (failures.length > 0) throw failures[0]
  }

  function stop(): void {
    stopped = true
    deps.stopAutoCheck()
    if (tourTimer) clearTimeout(tourTimer)
    tourTimer = undefined
    cancelOverlayHideTimer()
    deps.recording.dispose()
    for (const unlisten of unlisteners.splice(0)) unlisten()
  }

  return {
    activeCount,
    closeDialogOpen,
    rememberChoice,
    start,
    stop,
    runCloseFlow,
    choose,
    cancelCloseDialog,
    refreshActiveCount,
    desktopLaunch,
  }
}

export type MainFrame = ReturnType<typeof createMainFrame>
