import { computed, readonly, ref, shallowRef } from 'vue'
import { flagOnUnlessFalse, startupSettings, type SettingsMap } from '@/settings/appSettings'
import { SettingsService } from '@/settings/SettingsService'
import * as updatesApi from '@/services/api/updates'
import type { UpdateInfo } from '@/services/api/updates'
import { appVersion, listen, normalizeError, reportError, type UnlistenFn } from '@/settings/frameServices'

export type UpdateStatus = 'idle' | 'checking' | 'available' | 'upToDate' | 'downloading' | 'error'

export type { UpdateInfo } from '@/services/api/updates'

import type { DownloadProgress } from '@/shell'
export type { DownloadProgress }

export const FIRST_CHECK_DELAY_MS = 8000
export const CHECK_PERIOD_MS = 12 * 60 * 60 * 1000
export const EXECUTIONS_RUNNING = 'executions_running'
export const AUTO_CHECK_KEY = 'updates.autoCheck'

const status = ref<UpdateStatus>('idle')
const info = shallowRef<UpdateInfo | null>(null)
const progress = shallowRef<DownloadProgress | null>(null)
const lastCheckedAt = ref<number | null>(null)
const errorMessage = ref<string | null>(null)
const currentVersion = ref('')
const busyWithExecutions = ref(false)
const autoCheckEnabled = ref(true)
const dismissedVersion = ref<string | null>(null)
const flags = { initialised: false }
let firstTimer: ReturnType<typeof setTimeout> | null = null
let periodTimer: ReturnType<typeof setInterval> | null = null

export function initUpdaterPreferences(settings: SettingsMap | null = startupSettings()): void {
  flags.initialised = true
  autoCheckEnabled.value = flagOnUnlessFalse(settings?.[AUTO_CHECK_KEY])
}

function ensureInitialised(): void {
  if (!flags.initialised) initUpdaterPreferences()
}

function asUpdateInfo(value: unknown): UpdateInfo | null {
  if (!value || typeof value !== 'object') return null
  const candidate = value as Partial<UpdateInfo>
  return typeof candidate.version === 'string' && candidate.version !== '' ? (candidate as UpdateInfo) : null
}

export function percentOf(value: DownloadProgress | null): number | null {
  if (!value || !value.total) return null
  return Math.min(100, Math.floor((value.downloaded / value.total) * 100 + 0.5))
}

const isBannerVisible = computed(
  () =>
    (status.value === 'available' || status.value === 'downloading') &&
    info.value !== null &&
    info.value.version !== dismissedVersion.value,
)
const progressPercent = computed(() => percentOf(progress.value))

async function loadCurrentVersion(): Promise<void> {
  if (currentVersion.value) return
  try {
    const version = await appVersion()
    if (typeof version === 'string') currentVersion.value = version
  } catch {
    // Left empty; asked again at the next check.
  }
}

async function checkForUpdate(options: { silent?: boolean } = {}): Promise<UpdateInfo | null> {
  if (status.value === 'checking' || status.value === 'downloading') return info.value
  status.value = 'checking'
  errorMessage.value = null
  void loadCurrentVersion()
  try {
    const answer = asUpdateInfo(await updatesApi.checkForUpdate())
    lastCheckedAt.value = Date.now()
    info.value = answer
    status.value = answer ? 'available' : 'upToDate'
    return answer
  } catch (error) {
    if (options.silent) {
      status.value = info.value ? 'available' : 'idle'
      return info.value
    }
    errorMessage.value = normalizeError(error).message
    status.value = 'error'
    console.error('[Velto] Checking for updates:', error)
    return null
  }
}

async function installUpdate(): Promise<void> {
  if (!info.value || status.value === 'downloading') return
  status.value = 'downloading'
  progress.value = { downloaded: 0, total: null }
  busyWithExecutions.value = false
  errorMessage.value = null
  let unlisten: UnlistenFn | null = null
  try {
    unlisten = await listen('update-download-progress', (message) => {
      const payload = message.payload
      if (payload && typeof payload === 'object') {
        progress.value = {
          downloaded: Number(payload.downloaded) || 0,
          total: typeof payload.total === 'number' ? payload.total : null,
        }
      }
    })
  } catch {
    // Without progress events the bar simply pulses.
  }
  try {
    await updatesApi.installUpdate()
    // On success the application restarts; nothing more to show here.
  } catch (error) {
    const message = normalizeError(error).message
    if (message === EXECUTIONS_RUNNING) {
      busyWithExecutions.value = true
    } else {
      errorMessage.value = message
      console.error('[Velto] Installing the update:', error)
    }
    status.value = 'available'
    progress.value = null
  } finally {
    unlisten?.()
  }
}

function dismiss(): void {
  if (info.value) dismissedVersion.value = info.value.version
}

async function setAutoCheck(enabled: boolean): Promise<void> {
  autoCheckEnabled.value = enabled
  try {
    await SettingsService.setSetting(AUTO_CHECK_KEY, enabled ? 'true' : 'false')
  } catch (error) {
    reportError(error, 'Saving the update preference')
  }
}

function stopAutoCheck(): void {
  if (firstTimer !== null) clearTimeout(firstTimer)
  if (periodTimer !== null) clearInterval(periodTimer)
  firstTimer = null
  periodTimer = null
}

function startAutoCheck(): void {
  ensureInitialised()
  stopAutoCheck()
  // The switch is read when a timer fires, so turning it off or on needs no restart.
  const tick = () => {
    if (autoCheckEnabled.value) void checkForUpdate({ silent: true })
  }
  firstTimer = setTimeout(() => {
    firstTimer = null
    tick()
  }, FIRST_CHECK_DELAY_MS)
  periodTimer = setInterval(tick, CHECK_PERIOD_MS)
}

export function useUpdater() {
  ensureInitialised()
  return {
    status: readonly(status),
    info: readonly(info),
    progress: readonly(progress),
    lastCheckedAt: readonly(lastCheckedAt),
    errorMessage: readonly(errorMessage),
    currentVersion: readonly(currentVersion),
    busyWithExecutions: readonly(busyWithExecutions),
    autoCheckEnabled: readonly(autoCheckEnabled),
    isBannerVisible,
    progressPercent,
    loadCurrentVersion,
    checkForUpdate,
    installUpdate,
    dismiss,
    setAutoCheck,
    startAutoCheck,
    stopAutoCheck,
  }
}

/** Back to the state of a fresh page; for tests. */
export function resetUpdaterState(): void {
  stopAutoCheck()
  status.value = 'idle'
  info.value = null
  progress.value = null
  lastCheckedAt.value = null
  errorMessage.value = null
  currentVersion.value = ''
  busyWithExecutions.value = false
  autoCheckEnabled.value = true
  dismissedVersion.value = null
  flags.initialised = false
}
