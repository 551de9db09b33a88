import { describe, expect, it } from 'vitest'
import { DEFAULT_COLOURS, themeColours, weeklyChartOptions } from './weeklyChart'

const words = { label: 'Exécutions', count: (n: number) => `${n} run${n === 1 ? '' : 's'}` }
const week = (ys: number[]) => ys.map((y, i) => ({ x: `d${i}`, y }))

describe('weekly chart options', () => {
  it('gives a zero day a stub of 5% of the tallest bar and an axis up to 1.2 times it', () => {
    const o = weeklyChartOptions(week([0, 10, 0, 4]), 80, DEFAULT_COLOURS, words)
    expect((o.series as { data: { y: number }[] }[])[0].data.map((p) => p.y)).toEqual([0.5, 10, 0.5, 4])
    expect(o.yaxis).toMatchObject({ min: 0, max: 12, show: false })
    expect(o.chart).toMatchObject({ type: 'bar', height: 80, toolbar: { show: false }, animations: { enabled: false } })
  })

  it('takes 1 as the top of a week without runs', () => {
    const o = weeklyChartOptions(week([0, 0]), 65, DEFAULT_COLOURS, words)
    expect((o.series as { data: { y: number }[] }[])[0].data.map((p) => p.y)).toEqual([0.05, 0.05])
    expect(o.yaxis).toMatchObject({ max: 1.2 })
  })

  it("paints today's bar and label apart, and tells the true count on hover", () => {
    const colours = { primary: 'P', primaryBg: 'B', text: 'T', textSecondary: 'S' }
    const o = weeklyChartOptions(week([1, 0, 3]), 65, colours, words)
    const paint = (o.colors as ((a: { dataPointIndex: number }) => string)[])[0]
    expect([0, 1, 2].map((i) => paint({ dataPointIndex: i }))).toEqual(['B', 'B', 'P'])
    expect(o.xaxis?.labels?.style?.colors).toEqual(['S', 'S', 'T'])
    const say = (o.tooltip?.y as { formatter: (v: number, a: { dataPointIndex: number }) => string }).formatter
    expect([0, 1, 2].map((i) => say(0.15, { dataPointIndex: i }))).toEqual(['1 run', '0 runs', '3 runs'])
  })

  it('reads the theme colours, each with its fallback', () => {
    const style = {
      getPropertyValue: (name: string) => (name === '--theme-primary' ? ' #123456 ' : ''),
    } as CSSStyleDeclaration
    expect(themeColours(style)).toEqual({ ...DEFAULT_COLOURS, primary: '#123456' })
  })
})
