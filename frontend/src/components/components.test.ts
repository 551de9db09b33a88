import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { defineComponent, h, nextTick, ref } from 'vue'
import { i18n } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import HomeTable from './HomeTable.vue'
import CardSelector from './CardSelector.vue'
import ToggleSwitch from './ToggleSwitch.vue'
import FileIcon from './FileIcon.vue'
import ShortcutModal from './ShortcutModal.vue'
import ConfirmDeleteModal from './ConfirmDeleteModal.vue'
import { captureKeyDown, keyLabel, shortcutText, type CaptureState } from './shortcuts/shortcutCapture'
import { chipWindows, groupSections, markSystem, searchWindows } from './applications/processes'
import { resetRecentApplications, useRecentApplications, withUsage } from './applications/useRecentApplications'

const global = { plugins: [i18n] }
let shell: FakeShell
beforeEach(() => {
  i18n.global.locale.value = 'fr'
  shell = installFakeShell()
})
afterEach(() => {
  shell.uninstall()
  document.body.innerHTML = ''
  vi.useRealTimers()
})

const columns = [
  { key: 'name', label: 'Nom' },
  { key: 'state', label: 'État', align: 'center' as const },
  { key: 'actions', label: '' },
]
const rows = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `r${i}`, name: `Row ${i}`, state: 'ok' }))

describe('HomeTable', () => {
  it.each([
    [3, 5, 3, 2],
    [12, 10, 12, 0],
    [0, 5, 0, 0],
  ])('with %i rows and maxRows %i draws %i rows and %i fillers', (count, maxRows, drawn, fillers) => {
    const wrapper = mount(HomeTable, { global, props: { data: rows(count), columns, maxRows } })
    expect(wrapper.findAll('tr.data-row')).toHaveLength(drawn)
    expect(wrapper.findAll('tr.filler-row')).toHaveLength(fillers)
    expect(wrapper.text().includes('Aucune donnée')).toBe(count === 0)
  })

  it('draws pulsing bars only in labelled columns, a block in centred ones', () => {
    const wrapper = mount(HomeTable, { global, props: { data: rows(1), columns, maxRows: 2 } })
    const cells = wrapper.find('tr.filler-row').findAll('td')
    expect(cells[0].find('.filler-bar').exists()).toBe(true)
    expect(cells[1].find('.filler-block').exists()).toBe(true)
    expect(cells[2].element.children).toHaveLength(0)
  })

  it('shows rows while loading, with the loading text and no footer or fillers', () => {
    const wrapper = mount(HomeTable, {
      global,
      props: { data: rows(2), columns, isLoading: true, viewAllLabel: 'Tout voir', loadingText: 'Patience' },
    })
    expect(wrapper.findAll('tr.data-row')).toHaveLength(2)
    expect(wrapper.findAll('tr.filler-row')).toHaveLength(0)
    expect(wrapper.text()).toContain('Patience')
    expect(wrapper.find('.view-all').exists()).toBe(false)
  })

  it('reports row clicks and the footer', async () => {
    const wrapper = mount(HomeTable, { global, props: { data: rows(2), columns, viewAllLabel: 'Tout voir' } })
    await wrapper.findAll('tr.data-row')[1].trigger('click')
    await wrapper.find('.view-all').trigger('click')
    expect(wrapper.emitted('row-click')?.[0]).toEqual([rows(2)[1], 1])
    expect(wrapper.emitted('view-all')).toHaveLength(1)
  })
})

describe('CardSelector', () => {
  const options = (n: number) => Array.from({ length: n }, (_, i) => ({ value: `v${i}`, label: `V${i}` }))
  it.each([
    [0, 6, 4],
    [0, 1, 1],
    [2, 6, 2],
    [9, 3, 4],
  ])('columns %i with %i options gives %i columns', (columnsProp, count, expected) => {
    const wrapper = mount(CardSelector, { global, props: { options: options(count), columns: columnsProp } })
    expect((wrapper.element as HTMLElement).style.gridTemplateColumns).toBe(`repeat(${expected}, minmax(0, 1fr))`)
  })

  it('emits the clicked value again in single choice, and the new list in multi-select', async () => {
    const single = mount(CardSelector, { global, props: { options: options(2), currentValue: 'v0' } })
    await single.find('[data-value="v0"]').trigger('click')
    expect(single.emitted('update')).toEqual([['v0']])
    const multi = mount(CardSelector, {
      global,
      props: { options: options(3), currentValue: ['v1'], multiSelect: true },
    })
    await multi.find('[data-value="v1"]').trigger('click')
    await multi.find('[data-value="v2"]').trigger('click')
    expect(multi.emitted('update')).toEqual([[[]], [['v1', 'v2']]])
  })
})

describe('ToggleSwitch', () => {
  it('flips on click without reaching the row, and never while disabled', async () => {
    const row = vi.fn()
    const flip = vi.fn()
    const disabled = ref(false)
    const Host = defineComponent({
      setup: () => () =>
        h('div', { onClick: row }, [
          h(ToggleSwitch, { modelValue: true, disabled: disabled.value, 'onUpdate:modelValue': flip }),
        ]),
    })
    const wrapper = mount(Host, { global })
    const toggle = wrapper.find('[role="switch"]')
    expect(toggle.attributes('aria-checked')).toBe('true')
    await toggle.trigger('click')
    expect(row).not.toHaveBeenCalled()
    expect(flip).toHaveBeenCalledWith(false)
    disabled.value = true
    await nextTick()
    await toggle.trigger('click')
    expect(flip).toHaveBeenCalledTimes(1)
  })
})

describe('FileIcon', () => {
  it.each([
    ['NotAnIcon', 'turquoise', 'rgb(191, 219, 254)', true],
    ['FolderIcon', 'red', 'rgb(254, 202, 202)', false],
  ])('icon %s on %s draws background %s (mascot: %s)', (iconName, iconColor, background, mascot) => {
    const wrapper = mount(FileIcon, { global, props: { iconName, iconColor } })
    expect((wrapper.element as HTMLElement).style.background).toBe(background)
    expect(wrapper.find('img.kivo-icon').exists()).toBe(mascot)
  })

  it('picks an icon and a colour, and a row never sees the click', async () => {
    const row = vi.fn()
    const clicked = vi.fn()
    const chosen = vi.fn()
    const Host = defineComponent({
      setup: () => () =>
        h('div', { onClick: row }, [
          h(FileIcon, {
            iconName: 'StarIcon',
            iconColor: 'green',
            fileData: 7,
            onClick: clicked,
            onIconSelect: chosen,
          }),
        ]),
    })
    const wrapper = mount(Host, { global, attachTo: document.body })
    await wrapper.find('.file-icon').trigger('click')
    expect(row).not.toHaveBeenCalled()
    expect(clicked).toHaveBeenCalledWith(7)
    ;(document.querySelector('[data-color="purple"]') as HTMLElement).click()
    ;(document.querySelector('[data-icon-choice="FolderIcon"]') as HTMLElement).click()
    await nextTick()
    ;(document.querySelector('[data-confirm]') as HTMLElement).click()
    await nextTick()
    expect(chosen).toHaveBeenCalledWith('FolderIcon', 'purple')
    expect(document.querySelector('[data-confirm]')).toBeNull()
    wrapper.unmount()
  })
})

describe('shortcut capture', () => {
  const fresh = (): CaptureState => ({ capturing: true, pressed: [], text: 'Ctrl+X' })
  it.each([
    [['Shift', 'Control', 'k'], 'Shift+Ctrl+K'],
    [['Control'], 'Ctrl'],
    [['a', 'a', 'A'], 'A'],
    [['Control', 'Alt', 'ArrowLeft', 'b'], 'Ctrl+Alt+←'],
    [['Meta', ' '], 'Cmd+Space'],
    [['Alt', 'F1'], 'Alt+F1'],
    [['Control', 'Enter'], 'Ctrl+ENTER'],
  ])('%j gives %s', (keys, text) => {
    const state = fresh()
    for (const key of keys) captureKeyDown(state, key)
    expect(state.text).toBe(text)
  })

  it('keeps the text on Escape, and ignores keys once the capture has ended', () => {
    const state = fresh()
    captureKeyDown(state, 'Control')
    expect(captureKeyDown(state, 'Escape')).toBe('stopped')
    expect(state.text).toBe('Ctrl')
    expect(captureKeyDown(state, 'k')).toBe('ignored')
    expect(state.text).toBe('Ctrl')
    expect(keyLabel('ArrowUp') + shortcutText(['ArrowDown'])).toBe('↑↓')
  })
})

describe('ShortcutModal', () => {
  const press = (type: 'keydown' | 'keyup', key: string) => {
    const event = new KeyboardEvent(type, { key, bubbles: true, cancelable: true })
    document.body.dispatchEvent(event)
    return event
  }

  it('suspends global shortcuts while open, captures a combination and warns about other owners', async () => {
    vi.useFakeTimers()
    shell.handle('find_shortcut_owners', ({ shortcut }) =>
      shortcut === 'Ctrl+K'
        ? [
            { shortcut: 'Ctrl+K', file_path: 'me', file_name: 'Moi' },
            { shortcut: 'Ctrl+K', file_path: 'other', file_name: 'Autre macro' },
          ]
        : [{ shortcut: String(shortcut), file_path: 'me', file_name: 'Moi' }],
    )
    shell.handle('suspend_native_shortcuts', () => null)
    shell.handle('resume_native_shortcuts', () => null)
    const wrapper = mount(ShortcutModal, {
      global,
      attachTo: document.body,
      props: { isOpen: true, currentShortcut: 'Alt+M', currentExecutionMode: 'instant', currentFilePath: 'me' },
    })
    await shell.flush()
    await nextTick()
    expect(shell.callsOf('suspend_native_shortcuts')).toHaveLength(1)
    expect(document.querySelector('.shortcut-text')?.textContent).toBe('Alt+M')
    // Registered only for the macro being edited: no warning.
    expect(document.querySelector('.warning')).toBeNull()

    expect(press('keydown', 'Control').defaultPrevented).toBe(true)
    press('keydown', 'k')
    press('keyup', 'k')
    vi.advanceTimersByTime(100)
    await shell.flush()
    await nextTick()
    expect(document.querySelector('.shortcut-text')?.textContent).toBe('Ctrl+K')
    expect(document.querySelector('.warning')?.textContent).toContain('Autre macro')
    // The capture has ended: keys are the page's again.
    expect(press('keydown', 'x').defaultPrevented).toBe(false)

    ;(document.querySelector('.btn-primary') as HTMLElement).click()
    expect(wrapper.emitted('save')).toEqual([['Ctrl+K', 'instant']])
    await wrapper.setProps({ isOpen: false })
    await shell.flush()
    expect(shell.callsOf('resume_native_shortcuts')).toHaveLength(1)
    wrapper.unmount()
    expect(shell.callsOf('resume_native_shortcuts')).toHaveLength(1)
  })

  it('resumes the shortcuts when destroyed while open, and offers removal only for a set shortcut', async () => {
    const wrapper = mount(ShortcutModal, { global, attachTo: document.body, props: { isOpen: true } })
    await shell.flush()
    await nextTick()
    expect(document.querySelector('.remove')).toBeNull()
    expect((document.querySelector('.btn-primary') as HTMLButtonElement).disabled).toBe(true)
    wrapper.unmount()
    await shell.flush()
    expect(shell.callsOf('resume_native_shortcuts')).toHaveLength(1)
  })
})

describe('ConfirmDeleteModal', () => {
  it('closes on Escape only while open', async () => {
    const wrapper = mount(ConfirmDeleteModal, { global, attachTo: document.body, props: { isOpen: false } })
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    expect(wrapper.emitted('close')).toBeUndefined()
    await wrapper.setProps({ isOpen: true })
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    ;(document.querySelector('.btn-error') as HTMLElement).click()
    expect(wrapper.emitted('close')).toHaveLength(1)
    expect(wrapper.emitted('confirm')).toHaveLength(1)
    wrapper.unmount()
  })
})

describe('application picker', () => {
  const windows = markSystem([
    { hwnd: '0x1', processName: 'EXPLORER.EXE', title: 'Fichiers' },
    { hwnd: '0x2', processName: 'nautilus', title: 'Documents' },
    { hwnd: '0x3', processName: 'firefox', title: 'Accueil - Mozilla Firefox' },
    { hwnd: '0x4', processName: 'gimp', title: '' },
  ])

  it('counts a recently used system window only as recent', () => {
    expect(windows.map((w) => w.isSystem)).toEqual([true, true, false, false])
    const chips = chipWindows(windows, new Set(['nautilus']))
    expect(chips.all).toHaveLength(4)
    expect(chips.recent.map((w) => w.hwnd)).toEqual(['0x2'])
    expect(chips.system.map((w) => w.hwnd)).toEqual(['0x1'])
    expect(chips.other.map((w) => w.hwnd)).toEqual(['0x3', '0x4'])
    const sections = groupSections(windows, (name) => name === 'nautilus')
    expect(sections.map((s) => [s.key, s.windows.length])).toEqual([
      ['recent', 1],
      ['system', 1],
      ['other', 2],
    ])
    expect(groupSections([], () => false)).toEqual([])
  })

  it('searches titles and process names regardless of case', () => {
    expect(searchWindows(windows, 'FIREFOX').map((w) => w.hwnd)).toEqual(['0x3'])
    expect(searchWindows(windows, 'doc').map((w) => w.hwnd)).toEqual(['0x2'])
    expect(searchWindows(windows, '')).toHaveLength(4)
  })

  it('keeps ten distinct applications, newest first', () => {
    let list = Array.from({ length: 10 }, (_, i) => ({ processName: `app${i}`, lastUsed: 100 - i }))
    list = withUsage(list, 'app5', 200)
    expect(list.map((e) => e.processName).slice(0, 2)).toEqual(['app5', 'app0'])
    expect(list).toHaveLength(10)
    list = withUsage(list, 'new', 300)
    expect(list).toHaveLength(10)
    expect(list.map((e) => e.processName)).not.toContain('app9')
    expect(list.filter((e) => e.processName === 'app5')).toHaveLength(1)
  })

  it('reads the store once and writes every use through', async () => {
    resetRecentApplications()
    shell.uninstall()
    shell = installFakeShell({
      storeFiles: { 'recent-applications.json': { 'recent-applications': [{ processName: 'gimp', lastUsed: 5 }] } },
    })
    const recent = useRecentApplications()
    await recent.loadRecentApplications()
    await recent.loadRecentApplications()
    expect(shell.callsOf('plugin:store|get')).toHaveLength(1)
    expect(recent.getLastUsed('gimp')).toBe(5)
    await recent.recordUsage('firefox')
    const saved = shell.storeFiles.get('recent-applications.json')?.get('recent-applications') as {
      processName: string
    }[]
    expect(saved.map((e) => e.processName)).toEqual(['firefox', 'gimp'])
    expect(recent.getLastUsed('vim')).toBeUndefined()
  })
})
