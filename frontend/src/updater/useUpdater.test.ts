import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import {
  CHECK_PERIOD_MS,
  FIRST_CHECK_DELAY_MS,
  initUpdaterPreferences,
  percentOf,
  resetUpdaterState,
  useUpdater,
} from './useUpdater'

let shell: FakeShell
let answer: () => unknown

beforeEach(() => {
  resetUpdaterState()
  answer = () => null
  shell = installFakeShell({
    app: { name: 'Velto', version: '0.3.0', identifier: 'com.velto.app' },
    commands: {
      check_for_update: () => answer(),
      set_setting: () => null,
    },
  })
})

afterEach(() => {
  vi.useRealTimers()
  shell.uninstall()
})

const notYet = () => {
  throw { category: 'unknown', message: 'check_for_update is not available yet' }
}

describe('checking for updates', () => {
  it.each([
    ['an update', () => ({ version: '0.4.0', currentVersion: '0.3.0' }), false, 'available'],
    ['no update', () => null, false, 'upToDate'],
    ['a loud failure', notYet, false, 'error'],
    ['a silent failure', notYet, true, 'idle'],
  ])('%s ends in %s', async (_name, reply, silent, status) => {
    answer = reply
    const updater = useUpdater()
    await updater.checkForUpdate({ silent })
    expect(updater.status.value).toBe(status)
    expect(updater.lastCheckedAt.value !== null).toBe(status === 'available' || status === 'upToDate')
    expect(updater.errorMessage.value).toBe(status === 'error' ? 'check_for_update is not available yet' : null)
  })

  it('keeps a known update visible when a later silent check fails', async () => {
    answer = () => ({ version: '0.4.0' })
    const updater = useUpdater()
    await updater.checkForUpdate()
    answer = notYet
    await updater.checkForUpdate({ silent: true })
    expect(updater.status.value).toBe('available')
    expect(updater.isBannerVisible.value).toBe(true)
  })

  it('does not start a second check while one runs', async () => {
    const updater = useUpdater()
    const first = updater.checkForUpdate({ silent: true })
    const second = await updater.checkForUpdate()
    await first
    expect(second).toBeNull()
    expect(shell.callsOf('check_for_update')).toHaveLength(1)
  })

  it('learns the installed version', async () => {
    const updater = useUpdater()
    await updater.loadCurrentVersion()
    expect(updater.currentVersion.value).toBe('0.3.0')
  })
})

describe('the banner', () => {
  it('stays hidden for a dismissed version and comes back for a newer one', async () => {
    answer = () => ({ version: '0.4.0' })
    const updater = useUpdater()
    await updater.checkForUpdate({ silent: true })
    updater.dismiss()
    expect(updater.isBannerVisible.value).toBe(false)
    await updater.checkForUpdate({ silent: true })
    expect(updater.isBannerVisible.value).toBe(false)
    answer = () => ({ version: '0.5.0' })
    await updater.checkForUpdate({ silent: true })
    expect(updater.isBannerVisible.value).toBe(true)
  })

  it.each([
    [null, null],
    [{ downloaded: 10, total: null }, null],
    [{ downloaded: 10, total: 0 }, null],
    [{ downloaded: 5_000_000, total: 10_000_000 }, 50],
    [{ downloaded: 12, total: 10 }, 100],
    [{ downloaded: 1, total: 200 }, 1],
  ])('progress %j shows %s %', (progress, percent) => {
    expect(percentOf(progress)).toBe(percent)
  })
})

describe('installing', () => {
  beforeEach(async () => {
    answer = () => ({ version: '0.4.0' })
    await useUpdater().checkForUpdate()
  })

  it('shows the busy warning when macros are running', async () => {
    shell.handle('install_update', () => {
      throw { category: 'invalid_parameters', message: 'executions_running' }
    })
    const updater = useUpdater()
    await updater.installUpdate()
    expect(updater.status.value).toBe('available')
    expect(updater.busyWithExecutions.value).toBe(true)
    expect(updater.errorMessage.value).toBeNull()
    expect(updater.progress.value).toBeNull()
  })

  it('follows the download progress and keeps the failure for the banner', async () => {
    let seen: unknown = null
    shell.handle('install_update', () => {
      shell.emit('update-download-progress', { downloaded: 5, total: 10 })
      return new Promise((_resolve, reject) => {
        queueMicrotask(() => {
          seen = useUpdater().progressPercent.value
          reject({ category: 'system_error', message: 'Update install failed: signature' })
        })
      })
    })
    const updater = useUpdater()
    await updater.installUpdate()
    expect(seen).toBe(50)
    expect(updater.errorMessage.value).toBe('Update install failed: signature')
    expect(updater.status.value).toBe('available')
  })
})

describe('automatic checks', () => {
  it.each([
    [{ 'updates.autoCheck': 'false' }, false],
    [{ 'updates.autoCheck': 'off' }, true],
    [{}, true],
  ])('the stored switch %j reads %s', (settings, on) => {
    initUpdaterPreferences(settings)
    expect(useUpdater().autoCheckEnabled.value).toBe(on)
  })

  it('runs no check when the stored switch is off', async () => {
    vi.useFakeTimers()
    initUpdaterPreferences({ 'updates.autoCheck': 'false' })
    useUpdater().startAutoCheck()
    await vi.advanceTimersByTimeAsync(CHECK_PERIOD_MS)
    expect(shell.callsOf('check_for_update')).toHaveLength(0)
  })

  it('checks at 8 s and every 12 h while the switch is on, with one pair of timers', async () => {
    vi.useFakeTimers()
    const updater = useUpdater()
    updater.startAutoCheck()
    updater.startAutoCheck()
    await vi.advanceTimersByTimeAsync(FIRST_CHECK_DELAY_MS)
    expect(shell.callsOf('check_for_update')).toHaveLength(1)
    await updater.setAutoCheck(false)
    await vi.advanceTimersByTimeAsync(CHECK_PERIOD_MS)
    expect(shell.callsOf('check_for_update')).toHaveLength(1)
    await updater.setAutoCheck(true)
    await vi.advanceTimersByTimeAsync(CHECK_PERIOD_MS)
    expect(shell.callsOf('check_for_update')).toHaveLength(2)
    updater.stopAutoCheck()
    await vi.advanceTimersByTimeAsync(CHECK_PERIOD_MS)
    expect(shell.callsOf('check_for_update')).toHaveLength(2)
    expect(shell.callsOf('set_setting').at(-1)).toEqual({ key: 'updates.autoCheck', value: 'true' })
  })
})
