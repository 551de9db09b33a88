// The weekly bar chart's drawing options: today's bar stands out, an empty day keeps a
// stub so every day stays visible, and hovering a bar tells its true count.
import type { ApexOptions } from 'apexcharts'
import type { DayPoint } from './schedulerView'

export interface ChartColours {
  primary: string
  primaryBg: string
  text: string
  textSecondary: string
}

export const DEFAULT_COLOURS: ChartColours = {
  primary: '#8B5CF6',
  primaryBg: 'rgba(139, 92, 246, 0.25)',
  text: '#FFFFFF',
  textSecondary: '#9CA3AF',
}

/** The theme's colours, each with its fallback when the style sheet does not set it. */
export function themeColours(style: CSSStyleDeclaration): ChartColours {
  const read = (name: string, fallback: string) => style.getPropertyValue(name).trim() || fallback
  return {
    primary: read('--theme-primary', DEFAULT_COLOURS.primary),
    primaryBg: read('--theme-primary-bg', DEFAULT_COLOURS.primaryBg),
    text: read('--theme-text', DEFAULT_COLOURS.text),
    textSecondary: read('--theme-text-secondary', DEFAULT_COLOURS.textSecondary),
  }
}

export interface ChartWords {
  /** The series' name. */
  label: string
  /** "12 exécutions", "1 exécution". */
  count: (n: number) => string
}

export function weeklyChartOptions(
  data: readonly DayPoint[],
  height: number,
  colours: ChartColours,
  words: ChartWords,
): ApexOptions {
  const top = Math.max(0, ...data.map((p) => p.y)) || 1
  const last = data.length - 1
  const counts = data.map((p) => p.y)
  return {
    chart: {
      type: 'bar',
      height,
      toolbar: { show: false },
      animations: { enabled: false },
      zoom: { enabled: false },
      sparkline: { enabled: false },
      background: 'transparent',
    },
    series: [{ name: words.label, data: data.map((p) => ({ x: p.x, y: p.y === 0 ? 0.05 * top : p.y })) }],
    colors: [
      ({ dataPointIndex }: { dataPointIndex: number }) =>
        dataPointIndex === last ? colours.primary : colours.primaryBg,
    ],
    plotOptions: {
      bar: { columnWidth: '45%', borderRadius: 2, borderRadiusApplication: 'end', distributed: false },
    },
    dataLabels: { enabled: false },
    legend: { show: false },
    grid: { show: false, padding: { top: 0, right: 0, bottom: 0, left: 0 } },
    xaxis: {
      type: 'category',
      axisBorder: { show: false },
      axisTicks: { show: false },
      labels: {
        rotate: 0,
        hideOverlappingLabels: false,
        trim: false,
        style: {
          fontSize: '11px',
          colors: data.map((_, i) => (i === last ? colours.text : colours.textSecondary)),
          // One weight per label is not offered: today's label is bolded through its class.
          fontWeight: 400,
          cssClass: 'weekly-label',
        },
      },
    },
    yaxis: { show: false, min: 0, max: 1.2 * top },
    states: { hover: { filter: { type: 'none' } }, active: { filter: { type: 'none' } } },
    tooltip: {
      enabled: true,
      theme: 'dark',
      x: { show: true },
      y: {
        title: { formatter: () => '' },
        // The bar of an empty day is a stub; its box still says 0.
        formatter: (_value: number, opts?: { dataPointIndex?: number }) =>
          words.count(counts[opts?.dataPointIndex ?? 0] ?? 0),
      },
      marker: { show: false },
    },
  }
}
