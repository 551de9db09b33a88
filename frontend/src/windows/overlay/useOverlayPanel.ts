// The overlay panel's state and what keeps it current: the stored macros, the runs under
// way (from the run events), its settings and the page language (read again each time
// the panel is shown, since the window outlives a change made in the main window), a
// clock for the elapsed times, and the auto-hide that follows the user's activity.
import { computed, ref, watch, type Ref } from 'vue'
import { getCurrentWindow, listen, type ShellEventName, type ShellEvents, type UnlistenFn } from '@/shell'
import { MacroDatabase } from '@/macros/MacroDatabase'
import { listActiveExecutions, executeMacroByIdAsync } from '@/services/api/execution'
import { hideMacroOverlay, setMacroOverlayPosition, stopMacroExecution } from '@/services/api/windows'
import { SettingsService } from '@/settings/SettingsService'
import { getLocale, localeFromSettings, setLocale } from '@/i18n'
import {
  CLOCK_TICK_MS,
  DEFAULT_HIDE_DELAY_MS,
  DEFAULT_OPACITY,
  RELOAD_DEBOUNCE_MS,
  cornerFrom,
  displayModeFrom,
  hideDelayMsFrom,
  opacityFrom,
  selectedIdsFrom,
  selectionModeFrom,
  shownMacros,
  type OverlayDisplayMode,
  type OverlayMacro,
  type RunningEntry,
  type SelectionMode,
} from './overlayModel'

const END_EVENTS = ['macro-execution-completed', 'macro-execution-failed', 'macro-execution-stopped'] as const

interface StartedPayload {
  executionId: string
  macroId: string
  macroName: string
  startedAt: number
}

export interface OverlayPanel {
  macros: Ref<OverlayMacro[]>
  loading: Ref<boolean>
  running: Ref<RunningEntry[]>
  displayMode: Ref<OverlayDisplayMode>
  hideDelayMs: Ref<number>
  opacity: Ref<number>
  search: Ref<string>
  selectionMode: Ref<SelectionMode>
  selectedIds: Ref<string[]>
  now: Ref<number>
  shown: Readonly<Ref<OverlayMacro[]>>
  mount(): Promise<void>
  unmount(): void
  recordActivity(): void
  run(macro: OverlayMacro): void
  stop(entry: RunningEntry): void
  close(): void
}

function ignore(): void {}

export function useOverlayPanel(): OverlayPanel {
  const macros = ref<OverlayMacro[]>([])
  const loading = ref(true)
  const running = ref<RunningEntry[]>([])
  const displayMode = ref<OverlayDisplayMode>('normal')
  const hideDelayMs = ref(DEFAULT_HIDE_DELAY_MS)
  const opacity = ref(DEFAULT_OPACITY)
  const search = ref('')
  const selectionMode = ref<SelectionMode>('automatic')
  const selectedIds = ref<string[]>([])
  const now = ref(Date.now())
  let lastActivity = 0

  let hideTimer: ReturnType<typeof setTimeout> | undefined
  let reloadTimer: ReturnType<typeof setTimeout> | undefined
  let clock: ReturnType<typeof setInterval> | undefined
  let unlisteners: UnlistenFn[] = []
  let stopWatchers: (() => void)[] = []
  let mounted = false

  const shown = computed(() => shownMacros(macros.value, search.value, selectionMode.value, selectedIds.value))

  async function loadMacros(): Promise<void> {
    loading.value = true
    try {
      macros.value = (await MacroDatabase.getAllMacros()) as OverlayMacro[]
    } catch (err) {
      // The previous list stays.
      console.error('Failed to load the macros of the overlay:', err)
    } finally {
      loading.value = false
    }
  }

  function scheduleReload(): void {
    if (reloadTimer) clearTimeout(reloadTimer)
    reloadTimer = setTimeout(() => {
      reloadTimer = undefined
      void loadMacros()
    }, RELOAD_DEBOUNCE_MS)
  }

  async function readSelection(): Promise<void> {
    const [mode, ids] = await Promise.all([
      SettingsService.getSetting('overlay.selectionMode'),
      SettingsService.getSetting('overlay.selectedMacroIds'),
    ])
    selectionMode.value = selectionModeFrom(mode)
    selectedIds.value = selectedIdsFrom(ids)
  }

  async function readDisplay(): Promise<void> {
    const [mode, delay] = await Promise.all([
      SettingsService.getSetting('overlay.displayMode'),
      SettingsService.getSetting('overlay.hideDelaySeconds'),
    ])
    displayMode.value = displayModeFrom(mode)
    hideDelayMs.value = hideDelayMsFrom(delay)
  }

  async function readLocale(): Promise<void> {
    const locale = localeFromSettings({ locale: (await SettingsService.getSetting('locale')) ?? '' })
    if (locale !== getLocale()) setLocale(locale)
  }

  async function readOpacity(): Promise<void> {
    opacity.value = opacityFrom(await SettingsService.getSetting('overlay.opacity'))
  }

  async function applyPosition(): Promise<void> {
    const corner = cornerFrom(await SettingsService.getSetting('overlay.position'))
    await setMacroOverlayPosition(corner).catch(ignore)
  }

  // ---- auto-hide ------------------------------------------------------------------------

  function cancelHide(): void {
    if (hideTimer) clearTimeout(hideTimer)
    hideTimer = undefined
  }

  function scheduleHide(): void {
    cancelHide()
    if (!mounted || displayMode.value !== 'autoHide' || running.value.length > 0) return
    const wait = Math.max(0, hideDelayMs.value - (Date.now() - lastActivity))
    hideTimer = setTimeout(onHideTimer, wait)
  }

  function onHideTimer(): void {
    hideTimer = undefined
    if (document.hidden) return
    if (Date.now() - lastActivity < hideDelayMs.value) {
      scheduleHide()
      return
    }
    hideMacroOverlay().catch(ignore)
  }

  function recordActivity(): void {
    lastActivity = Date.now()
    scheduleHide()
  }

  function onVisibilityChange(): void {
    if (document.hidden) cancelHide()
    else recordActivity()
  }

  // ---- runs -------------------------------------------------------------------------------

  function removeRun(executionId: unknown): void {
    running.value = running.value.filter((entry) => entry.executionId !== executionId)
  }

  function onStarted(payload: StartedPayload | undefined): void {
    if (!payload || typeof payload.executionId !== 'string') return
    removeRun(payload.executionId)
    running.value = [
      ...running.value,
      {
        executionId: payload.executionId,
        macroId: payload.macroId,
        macroName: payload.macroName,
        startedAt: typeof payload.startedAt === 'number' ? payload.startedAt : Date.now(),
      },
    ]
  }

  async function listenTo<K extends ShellEventName>(
    name: K,
    handler: (payload: ShellEvents[K]) => void,
  ): Promise<void> {
    const unlisten = await listen(name, (event) => handler(event.payload))
    if (mounted) unlisteners.push(unlisten)
    else unlisten()
  }

  async function mount(): Promise<void> {
    mounted = true
    await Promise.all([loadMacros(), readSelection(), readDisplay(), applyPosition(), readOpacity(), readLocale()])
    try {
      const listed = await listActiveExecutions()
      const startedAt = Date.now()
      running.value = listed.map((info) => ({ ...info, startedAt }))
    } catch (err) {
      console.error('Failed to list the runs under way:', err)
    }
    if (!mounted) return

    await Promise.all([
      listenTo('macros-changed', scheduleReload),
      (async () => {
        const unlisten = await getCurrentWindow().onFocusChanged((event) => {
          if (event.payload === true) scheduleReload()
        })
        if (mounted) unlisteners.push(unlisten)
        else unlisten()
      })(),
      listenTo('macro-overlay-shown', () => {
        lastActivity = Date.now()
        void Promise.all([readDisplay(), readOpacity(), readLocale()]).then(scheduleHide)
      }),
      listenTo('macro-execution-started', (payload) => onStarted(payload as StartedPayload)),
      ...END_EVENTS.map((name) =>
        listenTo(name, (payload) => {
          removeRun((payload as { executionId?: unknown } | undefined)?.executionId)
          void loadMacros()
        }),
      ),
    ])
    if (!mounted) return

    stopWatchers = [watch(() => running.value.length, recordActivity), watch(displayMode, recordActivity)]
    clock = setInterval(() => {
      now.value = Date.now()
    }, CLOCK_TICK_MS)
    document.addEventListener('visibilitychange', onVisibilityChange)
    // Keys reach the document when nothing in the panel has the focus.
    document.addEventListener('keydown', recordActivity)
    if (!document.hidden) recordActivity()
  }

  function unmount(): void {
    mounted = false
    for (const unlisten of unlisteners) unlisten()
    unlisteners = []
    for (const stop of stopWatchers) stop()
    stopWatchers = []
    if (clock) clearInterval(clock)
    clock = undefined
    if (reloadTimer) clearTimeout(reloadTimer)
    reloadTimer = undefined
    cancelHide()
    document.removeEventListener('visibilitychange', onVisibilityChange)
    document.removeEventListener('keydown', recordActivity)
  }

  return {
    macros,
    loading,
    running,
    displayMode,
    hideDelayMs,
    opacity,
    search,
    selectionMode,
    selectedIds,
    now,
    shown,
    mount,
    unmount,
    recordActivity,
    run: (macro) => void executeMacroByIdAsync(macro.id).catch(ignore),
    stop: (entry) => void stopMacroExecution(entry.executionId).catch(ignore),
    close: () => void hideMacroOverlay().catch(ignore),
  }
}
