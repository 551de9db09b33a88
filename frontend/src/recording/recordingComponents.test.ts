import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import i18n, { setLocale } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { connect } from '@/shell'
import { START_RECORDING } from '@/services/pageEvents'
import type { RecordingPreview } from '@/services/api/recorder'
import RecordingSaveModal from './RecordingSaveModal.vue'
import RecordingOverlay from './RecordingOverlay.vue'
import CaptureActionsButton from './CaptureActionsButton.vue'
import CountdownApp from '@/windows/CountdownApp.vue'
import RecordingPanelApp from '@/windows/RecordingPanelApp.vue'
import { clockText, durationSummary } from './format'

let shell: FakeShell
let wrapper: VueWrapper | undefined

const PREVIEW: RecordingPreview = {
  suggested_name: '2026-03-01 10:00',
  action_count: 12,
  duration_ms: 125_400,
  with_movements: false,
  can_save: true,
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] })
  setLocale('fr')
  shell = installFakeShell({ commands: { get_running_processes: () => [] } })
  // As at the page's start: the shell's events are delivered from the first moment.
  connect()
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  document.body.innerHTML = ''
  shell.uninstall()
  vi.useRealTimers()
})

async function settle(): Promise<void> {
  await shell.flush()
  await flushPromises()
}

const inBody = (selector: string) => document.body.querySelector<HTMLElement>(selector)

describe('written lengths', () => {
  it.each([
    [0, '00:00', '0 sec'],
    [5_999, '00:05', '5 sec'],
    [60_000, '01:00', '1 min 0 sec'],
    [125_400, '02:05', '2 min 5 sec'],
    [3_725_000, '62:05', '62 min 5 sec'],
    [-40, '00:00', '0 sec'],
    [Number.NaN, '00:00', '0 sec'],
  ])('%d ms is %s on the banner and %s in the save dialog', (ms, clock, summary) => {
    expect(clockText(ms)).toBe(clock)
    expect(durationSummary(ms)).toBe(summary)
  })
})

describe('RecordingSaveModal', () => {
  function open(props: Partial<{ preview: RecordingPreview; isSaving: boolean }> = {}): VueWrapper {
    wrapper = mount(RecordingSaveModal, {
      props: { isOpen: true, preview: PREVIEW, isSaving: false, ...props },
      global: { plugins: [i18n] },
      attachTo: document.body,
    })
    return wrapper
  }
  const nameField = () => inBody('#recording-name') as HTMLInputElement
  const button = (name: string) => inBody(`[data-test="${name}"]`) as HTMLButtonElement

  it('shows the figures and takes the suggested name at each opening', async () => {
    const w = open()
    await settle()
    expect(inBody('[data-test="duration"]')?.textContent).toBe('2 min 5 sec')
    expect(inBody('[data-test="action-count"]')?.textContent).toBe('12')
    expect(inBody('[data-test="movements"]')?.textContent).toBe('Sans')
    expect(nameField().value).toBe('2026-03-01 10:00')
    nameField().value = 'changed'
    nameField().dispatchEvent(new Event('input'))
    await w.setProps({ isOpen: false })
    await w.setProps({ isOpen: true, preview: { ...PREVIEW, suggested_name: undefined, with_movements: true } })
    await settle()
    expect(nameField().value).toBe('')
    expect(inBody('[data-test="movements"]')?.textContent).toBe('Avec')
  })

  it('saves the trimmed name with the button or Enter, and never a blank one', async () => {
    const w = open()
    await settle()
    nameField().value = '  Ma capture  '
    nameField().dispatchEvent(new Event('input'))
    await settle()
    button('save').click()
    nameField().dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
    expect(w.emitted('save')).toEqual([['Ma capture'], ['Ma capture']])
    nameField().value = '   '
    nameField().dispatchEvent(new Event('input'))
    await settle()
    expect(button('save').disabled).toBe(true)
    nameField().dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
    expect(w.emitted('save')).toHaveLength(2)
  })

  it('offers no save for an empty recording', async () => {
    open({ preview: { ...PREVIEW, can_save: false, action_count: 0 } })
    await settle()
    expect(inBody('[data-test="empty"]')?.textContent).toBe('Aucune action capturée.')
    expect(nameField().disabled).toBe(true)
    expect(button('save').disabled).toBe(true)
  })

  it('discards from the button, the close button, the backdrop and Escape', async () => {
    const w = open()
    await settle()
    button('discard').click()
    button('close').click()
    inBody('.modal-backdrop')?.dispatchEvent(new MouseEvent('click', { bubbles: true }))
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))
    expect(w.emitted('discard')).toHaveLength(4)
    button('restart').click()
    expect(w.emitted('restart')).toHaveLength(1)
  })

  it('keeps everything while a save runs', async () => {
    const w = open({ isSaving: true })
    await settle()
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    inBody('.modal-backdrop')?.dispatchEvent(new MouseEvent('click', { bubbles: true }))
    expect(w.emitted('discard')).toBeUndefined()
    for (const name of ['save', 'discard', 'restart']) expect(button(name).disabled, name).toBe(true)
    expect(nameField().disabled).toBe(true)
  })
})

describe('RecordingOverlay', () => {
  function show(isVisible = true): VueWrapper {
    wrapper = mount(RecordingOverlay, {
      props: { isVisible, duration: 65_000, actionCount: 4 },
      global: { plugins: [i18n] },
    })
    return wrapper
  }
  const lines = () => wrapper!.findAll('[data-test="debug-lines"] li').map((li) => li.text())

  it('shows the clock and count, and stops on mouse-down', async () => {
    const w = show()
    expect(w.find('[data-test="duration"]').text()).toBe('01:05')
    expect(w.find('[data-test="action-count"]').text()).toBe('4')
    await w.find('[data-test="stop"]').trigger('mousedown')
    expect(w.emitted('stop')).toHaveLength(1)
  })

  it('listens to the debug lines 50 ms after showing and shows the last 10', async () => {
    const w = show()
    shell.emit('recording-debug-event', 'too early')
    await vi.advanceTimersByTimeAsync(50)
    await settle()
    expect(w.text()).toContain('Aucun événement capturé')
    for (let i = 1; i <= 25; i++) shell.emit('recording-debug-event', `line ${i}`)
    await settle()
    expect(lines()).toEqual(Array.from({ length: 10 }, (_, i) => `line ${i + 16}`))
  })

  it('forgets the lines when hidden and does not hear the events of an earlier showing', async () => {
    const w = show()
    await vi.advanceTimersByTimeAsync(50)
    await settle()
    shell.emit('recording-debug-event', 'first showing')
    await w.setProps({ isVisible: false })
    shell.emit('recording-debug-event', 'while hidden')
    // Shown again and hidden before its listener came: nothing is left listening.
    await w.setProps({ isVisible: true })
    await w.setProps({ isVisible: false })
    await w.setProps({ isVisible: true })
    await vi.advanceTimersByTimeAsync(50)
    await settle()
    expect(w.text()).toContain('Aucun événement capturé')
    shell.emit('recording-debug-event', 'second showing')
    await settle()
    expect(lines()).toEqual(['second showing'])
  })
})

describe('CaptureActionsButton', () => {
  it.each([
    [{}, 'Capturer mes actions'],
    [{ text: 'Enregistrer' }, 'Enregistrer'],
  ])('the home variant with %j reads %s', (props, label) => {
    wrapper = mount(CaptureActionsButton, { props, global: { plugins: [i18n] } })
    expect(wrapper.find('[data-capture-button="home"]').text()).toBe(label)
  })

  it('asks for the options and hands the start to the page, keeping the movements choice', async () => {
    const starts: unknown[] = []
    const listener = (event: Event) => starts.push((event as CustomEvent).detail)
    window.addEventListener(START_RECORDING, listener)
    wrapper = mount(CaptureActionsButton, {
      props: { variant: 'toolbar', label: 'Enregistrer' },
      global: { plugins: [i18n] },
      attachTo: document.body,
    })
    expect(wrapper.find('[data-capture-button="toolbar"]').attributes('title')).toBe('Enregistrer')
    await wrapper.find('button').trigger('click')
    await settle()
    inBody('[data-test="movements"]')!.click()
    await settle()
    inBody('[data-test="start"]')!.click()
    await settle()
    expect(inBody('[data-test="capture-config"]')).toBeNull()
    await wrapper.find('button').trigger('click')
    await settle()
    expect(inBody('[data-test="movements"]')?.getAttribute('aria-checked')).toBe('false')
    inBody('[data-test="cancel"]')!.click()
    await settle()
    expect(inBody('[data-test="capture-config"]')).toBeNull()
    window.removeEventListener(START_RECORDING, listener)
    expect(starts).toEqual([{ withMovements: false }])
  })
})

describe('countdown window page', () => {
  it('says it is ready once it listens, then shows the seconds above 0', async () => {
    shell = installFakeShell({ label: 'recording-countdown' })
    wrapper = mount(CountdownApp)
    await settle()
    const ready = shell.callsOf('plugin:event|emit').filter((args) => args.event === 'recording-countdown-ready')
    expect(ready).toHaveLength(1)
    expect(wrapper.find('[data-test="countdown-value"]').exists()).toBe(false)
    shell.emit('recording-countdown', { value: 3 })
    await settle()
    expect(wrapper.find('[data-test="countdown-value"]').text()).toBe('3')
    shell.emit('recording-countdown', { value: 0 })
    await settle()
    expect(wrapper.find('[data-test="countdown-value"]').exists()).toBe(false)
  })
})

describe('recording panel page', () => {
  it('shows what the main window sends and asks it to stop', async () => {
    shell = installFakeShell({ label: 'recording-panel' })
    wrapper = mount(RecordingPanelApp, { global: { plugins: [i18n] } })
    await settle()
    shell.emit('recording-panel-state', { duration: 7_300, actionCount: 5 })
    await settle()
    expect(wrapper.find('[data-test="duration"]').text()).toBe('00:07')
    expect(wrapper.find('[data-test="action-count"]').text()).toBe('5')
    shell.emit('recording-panel-state', { duration: 'bad', actionCount: null })
    await settle()
    expect(wrapper.find('[data-test="action-count"]').text()).toBe('5')
    await wrapper.find('[data-test="stop"]').trigger('mousedown')
    await settle()
    const stops = shell.callsOf('plugin:event|emit').filter((args) => args.event === 'recording-panel-stop')
    expect(stops).toHaveLength(1)
  })
})
